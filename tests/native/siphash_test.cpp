/*
 * Checks the SipHash functions against fixed expected outputs: 64-bit output with 2-4 rounds,
 * 128-bit output with the same rounds, and 64-bit output with 1-3 rounds. Each message is a ramp
 * of its own length, so a table row needs only a length and a hash.
 */
#include "config/siphash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using parlune::config::Hash128;
using parlune::config::siphash128;
using parlune::config::siphash64;
using parlune::config::SipKey;

// The message of the published vectors: bytes 0, 1, ..., n-1.
std::string ramp(std::size_t n) {
  // Example: ramp(3) is the bytes 0, 1, 2. ramp(0) is empty, which covers the empty message.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i);
  return s;
}

constexpr SipKey kReferenceKey{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

struct Vector64 {
  std::size_t length;
  std::uint64_t hash;
};

TEST(SipHash, TwoFourMatchesTheReferenceVectors) {
  for (const auto& v :
       {Vector64{0, 0x726fdb47dd0e0e31ULL}, Vector64{1, 0x74f839c593dc67fdULL}, Vector64{7, 0xab0200f58b01d137ULL},
        Vector64{8, 0x93f5f5799a932462ULL}, Vector64{15, 0xa129ca6149be45e5ULL}}) {
    // The extra parentheses keep the template's comma from splitting the macro's arguments.
    EXPECT_EQ((siphash64<2, 4>(kReferenceKey, ramp(v.length))), v.hash) << "length " << v.length;
  }
}

TEST(SipHash, WideOutputMatchesTheReferenceVectors) {
  // vectors_sip128 of the reference implementation, as little-endian bytes.
  const std::array<std::array<std::uint8_t, 16>, 3> expected{{
      {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93},
      {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45},
      {0x81, 0x77, 0x22, 0x8d, 0xa4, 0xa4, 0x5d, 0xc7, 0xfc, 0xa3, 0x8b, 0xde, 0xf6, 0x0a, 0xff, 0xe4},
  }};
  // Row n is the hash of ramp(n), so the table covers lengths 0 to 2.
  for (std::size_t n = 0; n < expected.size(); ++n) {
    const Hash128 h = siphash128<2, 4>(kReferenceKey, ramp(n));
    std::array<std::uint8_t, 16> bytes{};
    // Lays out low, then high, each with its least significant byte first, to match the byte rows.
    for (int i = 0; i < 8; ++i) {
      bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h.low >> (8 * i));
      bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(h.high >> (8 * i));
    }
    EXPECT_EQ(bytes, expected[n]) << "length " << n;
  }
}

TEST(SipHash, OneThreeMatchesKnownValues) {
  // All-zero key; the same values as CPython's bytes hash under PYTHONHASHSEED=0.
  for (const auto& v :
       {Vector64{0, 0xd1fba762150c532cULL}, Vector64{1, 0x68a914128e01e473ULL}, Vector64{7, 0x2f098ab0c751325aULL},
        Vector64{8, 0xead411e67ebe2eeaULL}, Vector64{9, 0x75927f9d95124362ULL}, Vector64{16, 0x8972188433a5c5b7ULL},
        Vector64{63, 0x385d3e39e5f37359ULL}}) {
    EXPECT_EQ((siphash64<1, 3>(SipKey{}, ramp(v.length))), v.hash) << "length " << v.length;
  }
}

}  // namespace
