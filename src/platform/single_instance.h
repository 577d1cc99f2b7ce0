#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace parlune::platform {

// What a later launch of the program handed to the running instance.
struct SecondLaunch {
  std::vector<std::string> arguments;  // the program path first
  std::string working_folder;
};

// Called on the listener's own thread for every later launch.
using SecondLaunchHandler = std::function<void(SecondLaunch)>;

// Holds the user session's single-instance lock and listens for later launches until it goes.
class InstanceListener {
 public:
  struct State;
  explicit InstanceListener(std::unique_ptr<State> state);
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

 private:
  std::unique_ptr<State> state_;
};

// Makes this process the running instance of the program named by identifier and returns its listener.
// When another instance already runs, hands it this launch's arguments and working folder (waiting at
// most 10 s for it to take them) and returns no listener: the caller then ends the process with exit
// code 0. Only processes that pass the same identifier meet.
Result<std::unique_ptr<InstanceListener>> claim_single_instance(std::string_view identifier,
                                                               SecondLaunchHandler on_second_launch);

}  // namespace parlune::platform
