#include "shell/recent_input.h"

#include <QApplication>
#include <QEvent>

namespace parlune::shell {

RecentInput::RecentInput(QWidget& window) : QObject(&window), window_(&window) { qApp->installEventFilter(this); }

bool RecentInput::take() {
  const bool recent = since_.isValid() && since_.elapsed() <= kLifetimeMs;
  since_.invalidate();
  return recent;
}

bool RecentInput::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The second press of a double click reaches the widgets as the double click alone.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::KeyPress &&
      type != QEvent::TouchBegin) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (window_ && widget && (widget == window_ || window_->isAncestorOf(widget))) since_.start();
  return false;
}

}  // namespace parlune::shell

