/*
 * Registers the plugin:window| commands for one MainWindow: actions run a window operation and
 * answer null, getters answer a JSON value read at call time. Sizes and positions are scaled by
 * the device pixel ratio read once at registration. A TitleBarDrag made here serves
 * start_dragging. Handlers capture the window by reference, so it must outlive the router's use of
 * them.
 */
#include "shell/window_commands.h"

#include <QJsonObject>
#include <QWindow>
#include <functional>

#include "platform/window_position.h"
#include "shell/bridge/command_router.h"
#include "shell/main_window.h"
#include "shell/title_bar_drag.h"

namespace parlune::shell {
namespace {

// Example: QSize(800, 600) becomes {"width": 800, "height": 600}.
QJsonObject size_json(QSize s) { return {{"width", s.width()}, {"height", s.height()}}; }
QJsonObject point_json(QPoint p) { return {{"x", p.x()}, {"y", p.y()}}; }

}  // namespace

void add_window_commands(CommandRouter& router, MainWindow& w) {
  // Window failures are not the page's concern: actions answer null whatever the system did.
  const auto action = [&router](const char* name, std::function<void()> act) {
    router.add(QStringLiteral("plugin:window|") + name, [act = std::move(act)](const CommandCall&, Respond respond) {
      act();
      respond(QJsonValue());
    });
  };
  const auto getter = [&router](const char* name, std::function<QJsonValue()> get) {
    router.add(QStringLiteral("plugin:window|") + name,
               [get = std::move(get)](const CommandCall&, Respond respond) { respond(get()); });
  };

  action("minimize", [&w] { w.showMinimized(); });
  action("maximize", [&w] { w.showMaximized(); });
  action("unmaximize", [&w] { w.showNormal(); });
  action("toggle_maximize", [&w] { w.toggle_maximize(); });
  // The drag region's double click; the window is always maximizable.
  action("internal_toggle_maximize", [&w] { w.toggle_maximize(); });
  action("close", [&w] { w.close(); });
  // Called on the drag region's press; the move itself starts once the pointer has moved.
  auto* drag = new TitleBarDrag(w);
  action("start_dragging", [drag] { drag->arm(); });

  // Read once and captured by value, so every size and position getter below scales by this same
  // ratio.
  const qreal dpr = w.devicePixelRatio();
  getter("is_maximized", [&w] { return QJsonValue(w.isMaximized()); });
  getter("is_minimized", [&w] { return QJsonValue(w.isMinimized()); });
  getter("is_fullscreen", [&w] { return QJsonValue(w.isFullScreen()); });
  getter("is_visible", [&w] { return QJsonValue(w.isVisible()); });
  getter("is_focused", [&w] { return QJsonValue(w.isActiveWindow()); });
  // These five answer constants whatever the window's actual flags are.
  getter("is_decorated", [] { return QJsonValue(false); });
  getter("is_resizable", [] { return QJsonValue(true); });
  getter("is_maximizable", [] { return QJsonValue(true); });
  getter("is_minimizable", [] { return QJsonValue(true); });
  getter("is_closable", [] { return QJsonValue(true); });
  getter("is_enabled", [&w] { return QJsonValue(w.isEnabled()); });
  getter("title", [&w] { return QJsonValue(w.windowTitle()); });
  getter("scale_factor", [dpr] { return QJsonValue(dpr); });
  // Example: a 1280 by 820 window at ratio 1.5 answers 1920 by 1230.
  getter("inner_size", [&w, dpr] { return QJsonValue(size_json(w.size() * dpr)); });
  getter("outer_size", [&w, dpr] { return QJsonValue(size_json(w.frameGeometry().size() * dpr)); });
  // The window system's word, not the toolkit's last news of it: right after a move that lags.
  const auto origin = [&w, dpr](bool with_frame) {
    const QWindow* handle = w.windowHandle();
    // Without a native handle, or when platform::window_origin gives nothing, the toolkit's own
    // geometry scaled by dpr is used.
    const auto asked = handle ? platform::window_origin(*handle, with_frame) : std::nullopt;
    return asked ? *asked : (with_frame ? w.frameGeometry() : w.geometry()).topLeft() * dpr;
  };
  getter("inner_position", [origin] { return QJsonValue(point_json(origin(false))); });
  getter("outer_position", [origin] { return QJsonValue(point_json(origin(true))); });
}

}  // namespace parlune::shell
