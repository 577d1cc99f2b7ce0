#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace parlune::app {

// The window "main", or nothing once it is gone.
using MainWindowRef = QPointer<QWidget>;

// How much memory the window's webview may keep: low while the window is hidden, normal when shown.
enum class MemoryLevel { normal = 0, low = 1 };

// Posts the level to the event loop, never waited for. Qt's engine has no memory target of its
// own; its page states that would free more (frozen, discarded) stop the page's timers or end the
// page, and with them presence, messages and an open room. So at low the window gives back what
// costs nothing to make again: the scene graph's spare resources and the freed heap. The page
// lets go of its own rebuildable things when it sees itself hidden.
void set_webview_memory_level(const MainWindowRef& window, MemoryLevel level);

// Shows, un-minimizes and focuses the window (memory level normal first); each request is posted
// to the event loop, never waited for.
void show_main_window(const MainWindowRef& window);

// Turns a close request of the window into hiding it: closing never ends the program.
class HideOnClose final : public QObject {
 public:
  explicit HideOnClose(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindowRef window_;
};

}  // namespace parlune::app
