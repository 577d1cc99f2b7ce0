#include "app/window_behaviour.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QWindow>

#include "platform/free_memory.h"

namespace parlune::app {
namespace {

template <typename Step>
void post(const MainWindowRef& window, Step step) {
  // A window destroyed meanwhile drops the request.
  QMetaObject::invokeMethod(window.data(), [window, step] { step(*window); }, Qt::QueuedConnection);
}

}  // namespace

void set_webview_memory_level(const MainWindowRef& window, MemoryLevel level) {
  if (!window) return;
  post(window, [level](QWidget& w) {
    if (level == MemoryLevel::normal) return;  // what was given back is made again as it is needed
    for (QWindow* shown : QGuiApplication::allWindows()) {
      // The webview draws through Qt Quick scenes, the program's only ones.
      auto* scene = qobject_cast<QQuickWindow*>(shown);
      if (scene && !w.isVisible()) scene->releaseResources();
    }
    platform::return_free_memory();
  });
}

void show_main_window(const MainWindowRef& window) {
  if (!window) return;
  set_webview_memory_level(window, MemoryLevel::normal);
  post(window, [](QWidget& w) { w.show(); });
  post(window, [](QWidget& w) { w.setWindowState(w.windowState() & ~Qt::WindowMinimized); });
  post(window, [](QWidget& w) {
    w.raise();
    w.activateWindow();
  });
}

HideOnClose::HideOnClose(QWidget& window) : QObject(&window), window_(&window) { window.installEventFilter(this); }

bool HideOnClose::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || watched != window_) return false;
  event->ignore();
  // Hiding only: the page goes on as it is, a room included. Clearing the profile's HTTP cache
  // here would cut the page's open connections and fail its later requests.
  window_->hide();
  set_webview_memory_level(window_, MemoryLevel::low);
  return true;
}

}  // namespace parlune::app
