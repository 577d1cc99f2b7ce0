#pragma once

#include <cstdint>
#include <string_view>

namespace parlune::config {

struct SipKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

struct Hash128 {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// SipHash with C compression and D finalisation rounds; the table uses 1-3, the reference
// vectors are 2-4.
template <int C, int D>
std::uint64_t siphash64(SipKey key, std::string_view message);
template <int C, int D>
Hash128 siphash128(SipKey key, std::string_view message);

inline Hash128 siphash13_128(SipKey key, std::string_view message) { return siphash128<1, 3>(key, message); }

}  // namespace parlune::config
