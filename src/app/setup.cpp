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

std::optional<std::string> setup_app(const SetupInputs& inputs) {
  if (const auto error = inputs.register_updater()) return error;

  if (const auto error = platform::start_detached_thread("legacy-cleanup", [] { cleanup::cleanup_legacy_install(); })) {
    crash::crash("failed to spawn thread: " + *error);
  }

  if (const auto error = inputs.register_link_schemes()) std::cerr << "deep-link register failed: " << *error << std::endl;

  build_tray(inputs.main_window);

  if (starts_hidden(inputs.launch_args) && inputs.main_window) {
    inputs.main_window->hide();
    set_webview_memory_level(inputs.main_window, MemoryLevel::low);
  }
  return std::nullopt;
}

}  // namespace parlune::app
