/*
 * Maps keyboard event codes to Windows virtual-key codes. Letters and digits map straight from
 * their character, function and numpad keys by offset from VK_F1 and VK_NUMPAD0 through numbered,
 * and the rest by a search of kNamedKeys.
 */
#include "platform/win/virtual_keys.h"

#include <windows.h>

#include <array>
#include <charconv>
#include <utility>

namespace parlune::platform::win {

namespace {

constexpr std::array<std::pair<std::string_view, unsigned>, 20> kNamedKeys{{
    {"Space", VK_SPACE},          {"CapsLock", VK_CAPITAL},       {"Tab", VK_TAB},
    {"Insert", VK_INSERT},        {"Delete", VK_DELETE},          {"Home", VK_HOME},
    {"End", VK_END},              {"PageUp", VK_PRIOR},           {"PageDown", VK_NEXT},
    {"Backquote", VK_OEM_3},      {"Minus", VK_OEM_MINUS},        {"Equal", VK_OEM_PLUS},
    {"BracketLeft", VK_OEM_4},    {"BracketRight", VK_OEM_6},     {"Semicolon", VK_OEM_1},
    {"Quote", VK_OEM_7},          {"Comma", VK_OEM_COMMA},        {"Period", VK_OEM_PERIOD},
    {"Slash", VK_OEM_2},          {"Backslash", VK_OEM_5},
}};

// The number after prefix when it lies in [low, high].
std::optional<unsigned> numbered(std::string_view code, std::string_view prefix, unsigned low, unsigned high) {
  if (code.size() <= prefix.size() || code.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view digits = code.substr(prefix.size());
  // Leading zeros are refused, so "F01" and "Numpad00" find no key, while a single "0" stays
  // allowed for Numpad0.
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The whole rest must be digits, so "F1x" is refused for stopping short of the end, and "F25"
  // for lying above high.
  if (error != std::errc() || end != digits.data() + digits.size() || number < low || number > high) return std::nullopt;
  return number;
}

}  // namespace

std::optional<unsigned> virtual_key(std::string_view code) {
  // The virtual-key codes of letters and digits are their uppercase ASCII characters, so "KeyQ"
  // gives 'Q'.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3];
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
  // Function keys are consecutive: "F8" gives 8, and VK_F1 + 7 is VK_F8.
  if (const auto f = numbered(code, "F", 1, 24)) return VK_F1 + *f - 1;
  if (const auto pad = numbered(code, "Numpad", 0, 9)) return VK_NUMPAD0 + *pad;
  for (const auto& [name, key] : kNamedKeys)
    if (name == code) return key;
  return std::nullopt;
}

}  // namespace parlune::platform::win
