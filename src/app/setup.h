#pragma once

#include <QStringList>
#include <functional>
#include <ostream>

#include "app/window_behaviour.h"
#include "result/result.h"

namespace parlune::app {

// A registration step of the setup.
using Registration = std::function<Result<>()>;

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
// hidden. Fails with the error that must end the program; crashes itself on the failures that have
// their own message.
Result<> setup_app(const SetupInputs& inputs);

}  // namespace parlune::app
