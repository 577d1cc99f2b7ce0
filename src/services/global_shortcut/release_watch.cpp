#include "services/global_shortcut/release_watch.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace parlune::services {

ReleaseWatch::ReleaseWatch(platform::KeyProbe is_down, std::function<void()> on_up)
    : thread_([is_down = std::move(is_down), on_up = std::move(on_up)](std::stop_token stop) {
        // Only this thread waits on it; the condition lets a stop end the wait at once.
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        for (;;) {
          wake.wait_for(lock, stop, kInterval, [] { return false; });
          if (stop.stop_requested()) return;
          if (!is_down()) return on_up();
        }
      }) {}

}  // namespace parlune::services
