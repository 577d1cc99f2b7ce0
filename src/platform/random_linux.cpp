/*
 * Fills the buffer with getrandom. It loops because a call may return fewer bytes than asked, and
 * it retries a call that a signal interrupted (EINTR).
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/random.h"

namespace parlune::platform {

bool fill_random(std::span<std::byte> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace parlune::platform
