#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/siphash.h"

namespace parlune::config {

// A hash-and-displace perfect hash: the first word picks a bucket, the bucket's displacement
// pair turns the other two words into the one slot a key can be in.
struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

struct KeyHashes {
  std::uint32_t g = 0;
  std::uint32_t f1 = 0;
  std::uint32_t f2 = 0;
};

KeyHashes key_hashes(SipKey key, std::string_view text);

inline std::size_t bucket_of(const KeyHashes& h, std::size_t buckets) { return h.g % buckets; }

inline std::size_t slot_of(const KeyHashes& h, Displacement d, std::size_t slot_count) {
  const std::uint64_t mixed = std::uint64_t{h.f1} * d.d1 + h.f2 + d.d2;
  return static_cast<std::size_t>(mixed % slot_count);
}

}  // namespace parlune::config
