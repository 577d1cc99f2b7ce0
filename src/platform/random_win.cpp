/*
 * Fills the buffer from BCryptGenRandom's system-preferred generator. It works in pieces of at
 * most 1 GiB, so that each length fits the ULONG the call takes.
 */
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "platform/random.h"

namespace parlune::platform {

bool fill_random(std::span<std::byte> out) {
  while (!out.empty()) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size(), 1u << 30));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), chunk,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    out = out.subspan(chunk);
  }
  return true;
}

}  // namespace parlune::platform
