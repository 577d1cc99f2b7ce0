#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/global_keys.h"

namespace parlune::services {

// Watches one press of a global shortcut on a short-lived thread of its own: asks the probe every
// 50 ms whether the key is still down and calls `on_up` (on that thread) once it is not. Polling
// sees the key itself, so auto-repeat's synthetic releases never end a press.
class ReleaseWatch {
 public:
  static constexpr std::chrono::milliseconds kInterval{50};

  ReleaseWatch(platform::KeyProbe is_down, std::function<void()> on_up);
  // Stops watching without calling `on_up`, unless it already ran; waits for the thread.
  ~ReleaseWatch() = default;

  ReleaseWatch(const ReleaseWatch&) = delete;
  ReleaseWatch& operator=(const ReleaseWatch&) = delete;

 private:
  std::jthread thread_;
};

}  // namespace parlune::services
