/*
 * Swallows zoom input aimed at the view or any widget inside it: Ctrl with the wheel and the
 * native zoom gesture; every other event, and any event for a widget outside the view, passes on.
 */
#include "shell/no_page_zoom.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QWheelEvent>

namespace parlune::shell {
namespace {

bool zooms(const QEvent* event) {
  if (event->type() == QEvent::Wheel) return static_cast<const QWheelEvent*>(event)->modifiers() & Qt::ControlModifier;
  if (event->type() == QEvent::NativeGesture) {
    return static_cast<const QNativeGestureEvent*>(event)->gestureType() == Qt::ZoomNativeGesture;
  }
  return false;
}

}  // namespace

NoPageZoom::NoPageZoom(QWidget& view) : QObject(&view), view_(&view) { qApp->installEventFilter(this); }

bool NoPageZoom::eventFilter(QObject* watched, QEvent* event) {
  if (!view_ || !zooms(event)) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Returning true drops the event before the widget sees it.
  return widget && (widget == view_ || view_->isAncestorOf(widget));
}

}  // namespace parlune::shell
