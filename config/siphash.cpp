/*
 * Computes SipHash over a byte string with a 128-bit key, with 64- and 128-bit outputs. absorb
 * runs the shared compression. The key seeds four state words, and each full 8-byte little-endian
 * word is mixed in with C rounds. A final word then carries the leftover bytes and the length. The
 * two outputs differ only in their finalisation rounds.
 */
#include "config/siphash.h"

#include <bit>
#include <cstring>

namespace parlune::config {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  template <int N>
  void rounds() {
    for (int i = 0; i < N; ++i) round();
  }
};

// Reads n bytes, least significant first, so the word has the same value on any host byte order.
// The little-endian memcpy path below relies on this equivalence.
std::uint64_t load_le(const char* p, std::size_t n) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return word;
}

std::uint64_t load_word(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  } else {
    return load_le(p, 8);
  }
}

// Absorbs the message; returns the state ready for finalisation.
template <int C>
State absorb(SipKey key, std::string_view m, bool wide) {
  State s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL, key.k0 ^ 0x6c7967656e657261ULL,
          key.k1 ^ 0x7465646279746573ULL};
  if (wide) s.v1 ^= 0xee;
  // For 13 bytes, whole is 8. That gives one full word; then last holds the 5 remaining bytes with
  // 13 in its top byte. Only the length's low 8 bits survive that shift.
  const std::size_t whole = m.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t word = load_word(m.data() + i);
    s.v3 ^= word;
    s.rounds<C>();
    s.v0 ^= word;
  }
  const std::uint64_t last = (std::uint64_t{m.size()} << 56) | load_le(m.data() + whole, m.size() - whole);
  s.v3 ^= last;
  s.rounds<C>();
  s.v0 ^= last;
  return s;
}

}  // namespace

template <int C, int D>
std::uint64_t siphash64(SipKey key, std::string_view message) {
  State s = absorb<C>(key, message, false);
  s.v2 ^= 0xff;
  s.rounds<D>();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

template <int C, int D>
Hash128 siphash128(SipKey key, std::string_view message) {
  State s = absorb<C>(key, message, true);
  s.v2 ^= 0xee;
  s.rounds<D>();
  Hash128 out;
  out.low = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  // The high half comes from D more rounds on the same state after v1 is changed, so it depends on
  // the low half's rounds.
  s.v1 ^= 0xdd;
  s.rounds<D>();
  out.high = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return out;
}

// The template bodies live in this file, so only these four instantiations can be linked.
template std::uint64_t siphash64<1, 3>(SipKey, std::string_view);
template std::uint64_t siphash64<2, 4>(SipKey, std::string_view);
template Hash128 siphash128<1, 3>(SipKey, std::string_view);
template Hash128 siphash128<2, 4>(SipKey, std::string_view);

}  // namespace parlune::config
