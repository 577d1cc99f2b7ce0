/*
 * Picks the pause from kSteps: one step further for each death within kStable of the last planned
 * reload, back to the first otherwise; e.g. deaths 1 s then 40 s after reloads give 2 s, then 500
 * ms.
 */
#include "shell/restart_pause.h"

#include <algorithm>
#include <iterator>

namespace parlune::shell {

std::chrono::milliseconds RestartPause::after_death(Clock::time_point now) {
  const bool again_soon = reloaded_at_ && now - *reloaded_at_ < kStable;
  step_ = again_soon ? std::min(step_ + 1, std::size(kSteps) - 1) : 0;
  const std::chrono::milliseconds pause = kSteps[step_];
  reloaded_at_ = now + pause;
  return pause;
}

}  // namespace parlune::shell
