#include "app/window_behaviour.h"

#include <QEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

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

// Qt WebEngine has no memory target for a view. A hidden view already stops painting and the engine
// drops its compositor memory by itself (and takes it back once shown); what the program can add is
// the profile's in-memory HTTP cache, refilled on demand. Freezing or discarding the page would stop
// the room, so neither is done.
void lower_webview_memory(const MainWindowRef& window) {
  if (!window) return;
  post(window, [](QWidget& w) {
    if (auto* view = w.findChild<QWebEngineView*>()) view->page()->profile()->clearHttpCache();
  });
}

HideOnClose::HideOnClose(QWidget& window) : QObject(&window), window_(&window) { window.installEventFilter(this); }

bool HideOnClose::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || watched != window_) return false;
  event->ignore();
  window_->hide();
  lower_webview_memory(window_);
  return true;
}

}  // namespace parlune::app
