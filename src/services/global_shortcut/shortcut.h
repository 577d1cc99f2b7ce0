#pragma once

#include <string>
#include <string_view>

#include "platform/keys.h"
#include "result/result.h"

namespace parlune::services {

// The key types live with the system's key grabs, which take them as they are.
using platform::Key;
using platform::KeyGroup;
using platform::Modifiers;
using platform::NamedKey;
using platform::Shortcut;

// "F8", "Control+Shift+A", "alt + Space": modifiers (Shift, Control or Ctrl, Alt, Super), each
// followed by "+", then one key. Names are case-insensitive; a modifier's name alone is that key.
Result<Shortcut> parse_shortcut(std::string_view text);

}  // namespace parlune::services
