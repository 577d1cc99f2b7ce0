#include "shell/restart_pause.h"

#include <gtest/gtest.h>

using parlune::shell::RestartPause;
using namespace std::chrono_literals;

TEST(RestartPause, GrowsWhileThePageKeepsDyingAndStartsOverOnceItStayedUp) {
  struct Death {
    std::chrono::milliseconds at;  // since the first death
    std::chrono::milliseconds pause;
  };
  // Reloads land at death + pause; "soon" is within 30 s of that.
  const Death deaths[] = {
      {0ms, 500ms},      // first
      {600ms, 2s},       // right after coming back
      {3s, 10s},         // again
      {14s, 10s},        // stays at the longest
      {24s + 29s, 10s},  // 29 s up is still soon
      {63s + 31s, 500ms},  // 31 s up: over
      {95s, 2s},
  };
  RestartPause pause;
  const auto start = RestartPause::Clock::time_point{} + 1h;
  for (const Death& death : deaths) {
    EXPECT_EQ(pause.after_death(start + death.at), death.pause) << "death at " << death.at.count() << " ms";
  }
}
