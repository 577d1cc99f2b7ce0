#pragma once

#include <cstdint>

namespace parlune::platform {

// The keys a global shortcut can end in, named as the web interface names keys (after the
// keyboard event's code, so a key is a physical position, whatever the layout prints on it).
enum class KeyGroup : std::uint8_t { Letter, Digit, Function, Numpad, Named };

enum class NamedKey : std::uint8_t {
  Space, CapsLock, Backquote, Tab, Insert, Delete, Home, End, PageUp, PageDown,
  Minus, Equal, BracketLeft, BracketRight, Semicolon, Quote, Comma, Period, Slash, Backslash,
  Shift, Control, Alt,
};

struct Key {
  KeyGroup group;
  // Letter: 0 for A to 25 for Z; Digit and Numpad: the digit; Function: 1 to 24; Named: a NamedKey.
  std::uint8_t index;
  friend bool operator==(const Key&, const Key&) = default;
};

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct Shortcut {
  Modifiers modifiers;
  Key key;
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

}  // namespace parlune::platform
