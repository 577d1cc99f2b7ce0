#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "app/window_behaviour.h"

namespace parlune::app {

// A registration step of the setup; the error text when it failed.
using Registration = std::function<std::optional<std::string>()>;

struct SetupInputs {
  MainWindowRef main_window;
  QStringList launch_args;
  // Its failure ends the program.
  Registration register_updater;
  // Its failure is reported on the error stream and start-up goes on.
  Registration register_link_schemes;
};

// Exactly "--minimized", letter case and all.
bool starts_hidden(const QStringList& launch_args);

// Runs once the window "main" exists: the updater, the clean-up thread, link schemes, tray, start
// hidden. Returns the error that must end the program; crashes itself on the failures that have
// their own message.
std::optional<std::string> setup_app(const SetupInputs& inputs);

}  // namespace parlune::app
