#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace parlune::shell {

// How long to wait before loading the page again after its renderer process died: short the first
// time, longer each time it dies again soon after coming back, so a page that keeps crashing
// cannot keep the processor busy.
class RestartPause {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSteps[] = {std::chrono::milliseconds(500), std::chrono::seconds(2),
                                                         std::chrono::seconds(10)};
  // A page that stayed up this long after its reload starts over at the first step.
  static constexpr std::chrono::seconds kStable{30};

  // The pause for a death at `now`.
  std::chrono::milliseconds after_death(Clock::time_point now);

 private:
  std::size_t step_ = 0;
  std::optional<Clock::time_point> reloaded_at_;
};

}  // namespace parlune::shell
