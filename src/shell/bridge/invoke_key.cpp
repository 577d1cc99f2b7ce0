/*
 * Draws the random per-run key as hex text and compares keys without stopping at the first
 * difference.
 */
#include "shell/bridge/invoke_key.h"

#include <array>
#include <cstddef>

#include "platform/random.h"

namespace parlune::shell {

std::optional<std::string> draw_invoke_key() {
  std::array<std::byte, 16> bytes{};
  if (!platform::fill_random(bytes)) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  for (const std::byte b : bytes) {
    // High half of the byte first, then the low half: the byte 0xa7 becomes "a7".
    key.push_back(kHex[static_cast<unsigned>(b) >> 4]);
    key.push_back(kHex[static_cast<unsigned>(b) & 0xf]);
  }
  return key;
}

bool keys_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Every byte's difference is ORed in, so only the length check can end the comparison early.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace parlune::shell
