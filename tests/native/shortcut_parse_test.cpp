/*
 * Checks parse_shortcut, which turns the shortcut text a page sends into a Shortcut made of
 * modifier flags and one Key. A Key is a group plus an index. Letters count from 0 for A, digits
 * and numpad keys use their digit, function keys use their number, and named keys use their
 * NamedKey value. A failure returns an error whose message quotes the whole text and, where it
 * applies, the offending part.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "services/global_shortcut/shortcut.h"

using parlune::services::Key;
using parlune::services::KeyGroup;
using parlune::services::Modifiers;
using parlune::services::NamedKey;
using parlune::services::parse_shortcut;
using parlune::services::Shortcut;

namespace {

// Builds a Key in the Named group by casting a NamedKey value to the byte-sized index.
Key named(NamedKey k) { return {KeyGroup::Named, static_cast<std::uint8_t>(k)}; }

TEST(ShortcutParse, NamesTheKeysThePageSends) {
  // Q gives index 16 and z gives 25, since letters count from A at 0 regardless of case. Spaces
  // around '+' are allowed, and names such as 'pagedown' match case-insensitively. Only the last
  // part is the key, so in 'Control+Shift' Shift is the key and Control is the only modifier.
  const struct {
    const char* text;
    Shortcut want;
  } cases[] = {
      {"F8", {{}, {KeyGroup::Function, 8}}},
      {"F1", {{}, {KeyGroup::Function, 1}}},
      {"F24", {{}, {KeyGroup::Function, 24}}},
      {"Q", {{}, {KeyGroup::Letter, 16}}},
      {"z", {{}, {KeyGroup::Letter, 25}}},
      {"0", {{}, {KeyGroup::Digit, 0}}},
      {"Numpad7", {{}, {KeyGroup::Numpad, 7}}},
      {"Space", {{}, named(NamedKey::Space)}},
      {"pagedown", {{}, named(NamedKey::PageDown)}},
      {"Backslash", {{}, named(NamedKey::Backslash)}},
      {"Shift", {{}, named(NamedKey::Shift)}},
      {"Alt", {{}, named(NamedKey::Alt)}},
      {"Control+Shift+A", {{.shift = true, .control = true}, {KeyGroup::Letter, 0}}},
      {"ctrl + alt + Delete", {{.control = true, .alt = true}, named(NamedKey::Delete)}},
      {"Super+F12", {{.super = true}, {KeyGroup::Function, 12}}},
      {"Control+Shift", {{.control = true}, named(NamedKey::Shift)}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_shortcut(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message;
    EXPECT_EQ(parsed.value(), c.want) << c.text;
  }
}

TEST(ShortcutParse, RefusesWhatNamesNoKey) {
  // The messages distinguish blank text, an empty part between '+' signs, an unknown key, and a
  // key used before '+' where a modifier is expected. Function keys run from F1 to F24 without
  // leading zeros, and Meta is not accepted as a modifier name.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "empty shortcut"},
      {"  ", "empty shortcut"},
      {"Shift+", "shortcut \"Shift+\" has an empty part"},
      {"+F8", "shortcut \"+F8\" has an empty part"},
      {"Ctrl++F8", "shortcut \"Ctrl++F8\" has an empty part"},
      {"F0", "shortcut \"F0\": unknown key \"F0\""},
      {"F25", "shortcut \"F25\": unknown key \"F25\""},
      {"F08", "shortcut \"F08\": unknown key \"F08\""},
      {"KeyA", "shortcut \"KeyA\": unknown key \"KeyA\""},
      {"Escape", "shortcut \"Escape\": unknown key \"Escape\""},
      {"ArrowUp", "shortcut \"ArrowUp\": unknown key \"ArrowUp\""},
      {"NumpadAdd", "shortcut \"NumpadAdd\": unknown key \"NumpadAdd\""},
      {"Ctrl+Foo", "shortcut \"Ctrl+Foo\": unknown key \"Foo\""},
      {"A+B", "shortcut \"A+B\": \"A\" is not a modifier"},
      {"Meta+F8", "shortcut \"Meta+F8\": \"Meta\" is not a modifier"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_shortcut(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().message, c.error);
  }
}

}  // namespace
