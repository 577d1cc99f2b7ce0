#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/launch_message.h"

namespace parlune::platform {

// One running instance per user session, found under a name derived from the application
// identifier; later launches hand their arguments to it and end.
class SingleInstance {
 public:
  enum class Claim { running_instance, handed_over };
  // Runs once for each launch handed over, on a thread of the platform's choosing (the event
  // loop's on Linux, the listener window's on Windows): post to the event loop from it.
  using OnSecondLaunch = std::function<void(Launch)>;

  SingleInstance(std::string app_id, OnSecondLaunch on_second_launch);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // First thing at start, before the application object exists. Either makes this process the
  // running instance, or hands `own` to the running one, waiting at most 10 s for it to be taken;
  // then this process is to end with code 0 before it opens a window. Only processes of the same
  // identifier meet; where no safe meeting place can be made, the process runs alone.
  Claim claim(const Launch& own);

  // Once the application object exists: the running instance starts taking later launches
  // (claim does it itself when that object exists already). Later launches wait for it meanwhile.
  void serve();

  // Gives the claim up, so that a process started from now on becomes the running instance.
  void release();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace parlune::platform
