#pragma once

#include <Qt>
#include <functional>

class QSystemTrayIcon;

namespace parlune::platform {

// What happened on the tray icon, as the program's handlers see it on every system.
struct TrayEvent {
  enum class Kind { Click, DoubleClick, Pointer } kind;  // Pointer: entering, moving over or leaving
  Qt::MouseButton button = Qt::NoButton;
  bool released = false;  // Click only: the button came up over the icon
};

// Delivers the icon's events to handler on the event loop's thread.
void watch_tray_events(QSystemTrayIcon& icon, std::function<void(const TrayEvent&)> handler);

}  // namespace parlune::platform
