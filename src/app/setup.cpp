#include "app/setup.h"

#include <iostream>

#include "app/tray.h"
#include "cleanup/legacy_install.h"
#include "crash/crash_hook.h"
#include "platform/thread.h"

namespace parlune::app {

void register_link_schemes(const std::vector<std::string>& schemes, const LinkSchemeRegistrar& registrar,
                           std::ostream& errors) {
  if (!registrar) return;
  for (const std::string& scheme : schemes) {
    if (const auto error = registrar(scheme)) {
      errors << "deep-link register failed: " << *error << '\n';
      return;
    }
  }
}

bool starts_hidden(const QStringList& launch_args) {
  return launch_args.contains(QStringLiteral("--minimized"), Qt::CaseSensitive);
}

std::optional<std::string> setup_app(const SetupInputs& inputs) {
  // The updater registers here once it exists.

  if (const auto error = platform::start_detached_thread("legacy-cleanup", [] { cleanup::cleanup_legacy_install(); })) {
    crash::crash("failed to spawn thread: " + *error);
  }

  register_link_schemes(inputs.link_schemes, inputs.register_link_scheme, std::cerr);

  build_tray(inputs.main_window);

  if (starts_hidden(inputs.launch_args) && inputs.main_window) {
    inputs.main_window->hide();
    lower_webview_memory(inputs.main_window);
  }
  return std::nullopt;
}

}  // namespace parlune::app
