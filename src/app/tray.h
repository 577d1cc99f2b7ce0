#pragma once

#include <QString>

class QMenu;

#include "app/window_behaviour.h"
#include "platform/tray_events.h"

namespace parlune::app {

// The tray icon with its two-item menu, kept by the application until it ends. Crashes with
// "window icon" when the application has no default window icon.
void build_tray(const MainWindowRef& window);

// The two items "open" ("Aç") and "quit" ("Çıkış"), in that order.
QMenu* build_tray_menu(const MainWindowRef& window);

void handle_tray_icon_event(const MainWindowRef& window, const platform::TrayEvent& event);
void handle_tray_menu_event(const MainWindowRef& window, const QString& id);

}  // namespace parlune::app
