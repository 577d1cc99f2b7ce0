#include <QApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/tray_events.h"

namespace parlune::platform {
namespace {

// Qt's X11 tray icon is a small widget docked into the tray; its own signal fires on the press, so
// the events are read from that widget instead. It may be replaced when the tray restarts, hence a
// filter on the application rather than on one widget.
class TrayWidgetEvents final : public QObject {
 public:
  TrayWidgetEvents(QSystemTrayIcon& icon, std::function<void(const TrayEvent&)> handler)
      : QObject(&icon), handler_(std::move(handler)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseMove && type != QEvent::Enter && type != QEvent::Leave) {
      return false;
    }
    if (!watched->inherits("QSystemTrayIconSys")) return false;
    const auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::MouseMove) {
      handler_({.kind = TrayEvent::Kind::Pointer});
      return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonDblClick) {
      handler_({.kind = TrayEvent::Kind::DoubleClick, .button = mouse->button()});
      return false;
    }
    // The widget keeps the pointer grabbed while a button is down: a release elsewhere still lands here.
    const bool over_icon = widget->rect().contains(mouse->position().toPoint());
    if (type == QEvent::MouseButtonRelease && !over_icon) return false;
    handler_({.kind = TrayEvent::Kind::Click, .button = mouse->button(), .released = type == QEvent::MouseButtonRelease});
    return false;
  }

 private:
  std::function<void(const TrayEvent&)> handler_;
};

}  // namespace

void watch_tray_events(QSystemTrayIcon& icon, std::function<void(const TrayEvent&)> handler) {
  new TrayWidgetEvents(icon, std::move(handler));
}

}  // namespace parlune::platform
