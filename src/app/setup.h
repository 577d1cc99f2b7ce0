#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/window_behaviour.h"

namespace parlune::app {

// Registers one link scheme with the system; returns the error text when that failed.
using LinkSchemeRegistrar = std::function<std::optional<std::string>(const std::string& scheme)>;

struct SetupInputs {
  MainWindowRef main_window;
  QStringList launch_args;
  std::vector<std::string> link_schemes;
  // Unset until the link-scheme service is assembled: then nothing is registered.
  LinkSchemeRegistrar register_link_scheme;
};

// In order, stopping at the first failure, which is reported on `errors`; start-up goes on either way.
void register_link_schemes(const std::vector<std::string>& schemes, const LinkSchemeRegistrar& registrar,
                           std::ostream& errors);

// Exactly "--minimized", letter case and all.
bool starts_hidden(const QStringList& launch_args);

// Runs once the window "main" exists: the updater, the clean-up thread, link schemes, tray, start
// hidden. Returns the error that must end the program; crashes itself on the failures that have
// their own message.
std::optional<std::string> setup_app(const SetupInputs& inputs);

}  // namespace parlune::app
