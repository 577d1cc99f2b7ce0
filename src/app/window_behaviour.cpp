#include "app/window_behaviour.h"

#include <QEvent>

namespace parlune::app {
namespace {

template <typename Step>
void post(const MainWindowRef& window, Step step) {
  // A window destroyed meanwhile drops the request.
  QMetaObject::invokeMethod(window.data(), [window, step] { step(*window); }, Qt::QueuedConnection);
}

}  // namespace

void show_main_window(const MainWindowRef& window) {
  if (!window) return;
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
  return true;
}

}  // namespace parlune::app
