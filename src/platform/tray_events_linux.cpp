#include <QApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "platform/tray_events.h"

namespace parlune::platform {
namespace {

bool is_xembed_icon(const QObject* object) { return object->inherits("QSystemTrayIconSys"); }

// On an XEmbed tray Qt's icon is a small widget docked into the tray; its own signal fires on the
// press, so the events are read from that widget instead. It may be replaced when the tray
// restarts, hence a filter on the application rather than on one widget.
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
    if (!is_xembed_icon(watched)) return false;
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

bool has_xembed_icon() {
  const QWidgetList widgets = QApplication::allWidgets();
  return std::any_of(widgets.begin(), widgets.end(), [](const QWidget* w) { return is_xembed_icon(w); });
}

}  // namespace

void watch_tray_events(QSystemTrayIcon& icon, std::function<void(const TrayEvent&)> handler) {
  auto shared = std::make_shared<std::function<void(const TrayEvent&)>>(std::move(handler));
  new TrayWidgetEvents(icon, [shared](const TrayEvent& event) { (*shared)(event); });
  // A StatusNotifierItem host (most current desktops) has no widget of ours: its Activate, a
  // primary click, reaches Qt only as this signal. On an XEmbed tray the widget's events above
  // already told of the click.
  QObject::connect(&icon, &QSystemTrayIcon::activated, &icon, [shared](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger && !has_xembed_icon()) {
      (*shared)({.kind = TrayEvent::Kind::Click, .button = Qt::LeftButton, .released = true});
    }
  });
}

}  // namespace parlune::platform
