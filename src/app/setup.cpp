/*
 * Runs the start-up steps once the main window exists, in a fixed order. The steps are the
 * updater, a detached legacy clean-up thread, link scheme registration and the tray icon. Last,
 * the window is hidden when the program starts with "--minimized".
 */
#include "app/setup.h"

#include <iostream>

#include "app/tray.h"
#include "app/window_behaviour.h"
#include "cleanup/legacy_install.h"
#include "crash/crash_hook.h"
#include "platform/thread.h"

namespace parlune::app {

bool starts_hidden(const QStringList& launch_args) {
  return launch_args.contains(QStringLiteral("--minimized"), Qt::CaseSensitive);
}

Result<> setup_app(const SetupInputs& inputs) {
  // An updater failure returns here, before any later step runs.
  if (auto registered = inputs.register_updater(); !registered.ok()) return registered;

  if (const auto started = platform::start_detached_thread("legacy-cleanup", [] { cleanup::cleanup_legacy_install(); });
      !started.ok()) {
    crash::crash("failed to spawn thread: " + started.error().message);
  }

  if (const auto registered = inputs.register_link_schemes(); !registered.ok()) {
    std::cerr << "deep-link register failed: " << registered.error().message << std::endl;
  }

  build_tray(inputs.main_window);

  // Hiding is guarded on the window being set; a hidden start also lowers the web view's memory
  // level.
  if (starts_hidden(inputs.launch_args) && inputs.main_window) {
    inputs.main_window->hide();
    set_webview_memory_level(inputs.main_window, MemoryLevel::low);
  }
  return {};
}

}  // namespace parlune::app
