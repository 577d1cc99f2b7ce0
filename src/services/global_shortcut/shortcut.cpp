/*
 * Turns shortcut texts such as "Control+Shift+A" into a Shortcut: a set of modifiers plus one key.
 * The text is split on "+", each part is trimmed of spaces and tabs, every part but the last must
 * name a modifier, and the last must name a key. Key names come from one table built on first use
 * and matched without regard to ASCII case.
 */
#include "services/global_shortcut/shortcut.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace parlune::services {
namespace {

// The named keys beyond letters, digits, F-keys and numpad digits; the count in the type must
// match the entries listed.
constexpr std::array<std::pair<std::string_view, NamedKey>, 23> kNamedKeys{{
    {"Space", NamedKey::Space},       {"CapsLock", NamedKey::CapsLock},
    {"Backquote", NamedKey::Backquote}, {"Tab", NamedKey::Tab},
    {"Insert", NamedKey::Insert},     {"Delete", NamedKey::Delete},
    {"Home", NamedKey::Home},         {"End", NamedKey::End},
    {"PageUp", NamedKey::PageUp},     {"PageDown", NamedKey::PageDown},
    {"Minus", NamedKey::Minus},       {"Equal", NamedKey::Equal},
    {"BracketLeft", NamedKey::BracketLeft}, {"BracketRight", NamedKey::BracketRight},
    {"Semicolon", NamedKey::Semicolon}, {"Quote", NamedKey::Quote},
    {"Comma", NamedKey::Comma},       {"Period", NamedKey::Period},
    {"Slash", NamedKey::Slash},       {"Backslash", NamedKey::Backslash},
    {"Shift", NamedKey::Shift},       {"Control", NamedKey::Control},
    {"Alt", NamedKey::Alt},
}};

std::string lower(std::string_view text) {
  std::string out(text);
  // Only ASCII A–Z are folded; other bytes, including those of multi-byte UTF-8 text, pass through
  // unchanged, so non-ASCII names never match.
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

// Every key name, lower-cased, with its key.
const std::vector<std::pair<std::string, Key>>& key_names() {
  // Built once on first use; a function-local static is initialised only once even when first
  // called from several threads.
  static const auto names = [] {
    std::vector<std::pair<std::string, Key>> out;
    const auto add = [&out](std::string name, KeyGroup group, int index) {
      out.emplace_back(lower(name), Key{group, static_cast<std::uint8_t>(index)});
    };
    // Letters get index 0–25 and digits 0–9, while F-keys keep their own number, so "F1" is index
    // 1 and "F24" is index 24.
    for (int i = 0; i < 26; ++i) add(std::string(1, static_cast<char>('A' + i)), KeyGroup::Letter, i);
    for (int i = 0; i < 10; ++i) add(std::to_string(i), KeyGroup::Digit, i);
    for (int i = 1; i <= 24; ++i) add("F" + std::to_string(i), KeyGroup::Function, i);
    for (int i = 0; i < 10; ++i) add("Numpad" + std::to_string(i), KeyGroup::Numpad, i);
    // A named key's index is its enum value, narrowed to a byte.
    for (const auto& [name, key] : kNamedKeys) add(std::string(name), KeyGroup::Named, static_cast<int>(key));
    return out;
  }();
  return names;
}

std::optional<Key> key_named(std::string_view name) {
  const std::string wanted = lower(name);
  // A linear scan over about a hundred names, done once per parsed shortcut.
  for (const auto& [known, key] : key_names()) {
    if (known == wanted) return key;
  }
  return std::nullopt;
}

// Sets the modifier `name` stands for; false when it names none.
bool add_modifier(Modifiers& mods, std::string_view name) {
  const std::string n = lower(name);
  if (n == "shift") {
    mods.shift = true;
  } else if (n == "control" || n == "ctrl") {
    mods.control = true;
  } else if (n == "alt") {
    mods.alt = true;
  } else if (n == "super") {
    mods.super = true;
  } else {
    return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Both ends are cut: "  alt " becomes "alt".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
  std::vector<std::string_view> parts;
  // Splitting keeps empty pieces: "A+" gives "A" and "", and "" gives one empty part.
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    parts.push_back(trimmed(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); })) {
    // A text that is empty after trimming gets its own message; otherwise the message quotes the
    // text and says a part is empty, so "+" can never be the key.
    return Error{trimmed(text).empty() ? "empty shortcut" : "shortcut " + quoted(text) + " has an empty part"};
  }
  // Value-initialised, so every modifier starts off and only the named ones are set.
  Shortcut shortcut{};
  // Only the parts before the last are modifiers, so "Shift" alone is the Shift key, and
  // "Shift+Shift" is Shift held with the Shift key.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!add_modifier(shortcut.modifiers, parts[i])) {
      return Error{"shortcut " + quoted(text) + ": " + quoted(parts[i]) + " is not a modifier"};
    }
  }
  // The last part must be a key name; a modifier word is accepted here only when it is also in the
  // key table, as Shift, Control and Alt are, but not Super or Ctrl.
  const auto key = key_named(parts.back());
  if (!key) return Error{"shortcut " + quoted(text) + ": unknown key " + quoted(parts.back())};
  shortcut.key = *key;
  return shortcut;
}

}  // namespace parlune::services
