#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "platform/keys.h"

namespace parlune::services {

// The key types live with the system's key grabs, which take them as they are.
using platform::Key;
using platform::KeyGroup;
using platform::Modifiers;
using platform::NamedKey;
using platform::Shortcut;

struct ShortcutError {
  std::string message;
};

// "F8", "Control+Shift+A", "alt + Space": modifiers (Shift, Control or Ctrl, Alt, Super), each
// followed by "+", then one key. Names are case-insensitive; a modifier's name alone is that key.
std::variant<Shortcut, ShortcutError> parse_shortcut(std::string_view text);

}  // namespace parlune::services
