/*
 * Splits one 128-bit hash of the text under the table key into the three 32-bit words that
 * bucket_of and slot_of use.
 */
#include "config/perfect_hash.h"

namespace parlune::config {

KeyHashes key_hashes(SipKey key, std::string_view text) {
  const Hash128 h = siphash13_128(key, text);
  // g is the upper half of the low word and f1 its lower half; f2 takes the low 32 bits of the
  // high word and its upper half is dropped.
  return {.g = static_cast<std::uint32_t>(h.low >> 32),
          .f1 = static_cast<std::uint32_t>(h.low),
          .f2 = static_cast<std::uint32_t>(h.high)};
}

}  // namespace parlune::config
