#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace parlune::app {

// The window "main", or nothing once it is gone.
using MainWindowRef = QPointer<QWidget>;

// Shows, un-minimizes and focuses the window; each request is posted to the event loop, never waited for.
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
