/*
 * Watches mouse presses, moves, releases and double clicks delivered to the window or its
 * children, remembering where the left button went down. arm, called by the page, lets the next
 * move of at least kThreshold pixels from that press start the system's window move. Any release
 * or double click clears both the press and the arming.
 */
#include "shell/title_bar_drag.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>
#include <cstdlib>

namespace parlune::shell {

TitleBarDrag::TitleBarDrag(QWidget& window) : QObject(&window), window_(&window) { qApp->installEventFilter(this); }

void TitleBarDrag::arm() {
  // The live button state is checked because the page's request may arrive after the release.
  if (!press_ || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  armed_ = true;
  // The page hears of the press after the pointer may already have gone on.
  move_if_far(QCursor::pos());
}

bool TitleBarDrag::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseMove) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!window_ || !widget || (widget != window_ && !window_->isAncestorOf(widget))) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint pointer = mouse->globalPosition().toPoint();
  // A new left press disarms, so an arm from an earlier press never carries over.
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
    press_ = pointer;
    armed_ = false;
  } else if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
    move_if_far(pointer);
  } else if (type != QEvent::MouseMove) {
    press_.reset();
    armed_ = false;
  }
  return false;
}

void TitleBarDrag::move_if_far(QPoint pointer) {
  if (!armed_ || !press_ || !window_) return;
  const QPoint moved = pointer - *press_;
  // Example: a press at (100,100) and the pointer at (103,96) is 3 and 4 pixels off; 4 reaches the
  // threshold, so the move starts.
  if (std::abs(moved.x()) < kThreshold && std::abs(moved.y()) < kThreshold) return;
  // Clearing both first means one arm starts at most one system move.
  armed_ = false;
  press_.reset();
  if (QWindow* handle = window_->windowHandle()) handle->startSystemMove();
}

}  // namespace parlune::shell
