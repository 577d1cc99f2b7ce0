#pragma once

#include <source_location>
#include <string_view>

#include "crash/crash_hook.h"

namespace parlune::test {

// An invariant the crashing children assert: when it does not hold, the process crashes at the caller's line.
inline void check(bool holds, std::string_view message,
                  std::source_location where = std::source_location::current()) noexcept {
  if (!holds) [[unlikely]]
    crash::crash(message, where);
}

}  // namespace parlune::test
