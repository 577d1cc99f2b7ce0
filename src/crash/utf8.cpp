#include "crash/utf8.h"

#include <cstddef>

namespace parlune::crash {

namespace {

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// Length of the sequence that lead starts and the allowed range of its second byte
// (which is what rules out overlong forms, surrogates and values above U+10FFFF).
struct Lead {
  std::size_t length;
  unsigned char second_min;
  unsigned char second_max;
};

Lead classify(unsigned char lead) noexcept {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Lead lead = classify(static_cast<unsigned char>(bytes[i]));
    if (lead.length == 0 || bytes.size() - i < lead.length) return false;
    if (lead.length > 1) {
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      if (second < lead.second_min || second > lead.second_max) return false;
      for (std::size_t k = 2; k < lead.length; ++k)
        if (!is_continuation(static_cast<unsigned char>(bytes[i + k]))) return false;
    }
    i += lead.length;
  }
  return true;
}

}  // namespace parlune::crash
