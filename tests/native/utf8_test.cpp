// The program's one UTF-8 module: what it accepts, and how it reads and writes text it did not make.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/utf8.h"

using parlune::text::decode_utf8;
using parlune::text::is_valid_utf8;
using parlune::text::utf16_to_utf8;
using parlune::text::utf8_to_utf16;

namespace {

// A byte sequence and whether is_valid_utf8 must accept it. string_view keeps embedded NULs, which
// nul_inside needs through its explicit length of 3.
struct Utf8Case {
  const char* name;
  std::string_view bytes;
  bool valid;
};

// Makes gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

// Each case runs as its own test, named after Utf8Case::name by the lambda in the instantiation.
TEST_P(Utf8, AcceptsOnlyWellFormedText) { EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid); }

// Valid cases span one to four bytes up to the highest code point, plus a NUL. Invalid ones cover
// a stray continuation byte, overlong forms, a surrogate, a value past the top, truncation, a
// Latin-1 byte and a bad third byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8,
    ::testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ascii", "panicked at a:1:2", true},
                      Utf8Case{"two_three_four_bytes", "\xC3\xA7 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
                      Utf8Case{"highest_code_point", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"nul_inside", std::string_view("a\0b", 3), true},
                      Utf8Case{"lone_continuation", "\x80", false}, Utf8Case{"overlong_slash", "\xC0\xAF", false},
                      Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", false},
                      Utf8Case{"surrogate", "\xED\xA0\x80", false}, Utf8Case{"above_10FFFF", "\xF4\x90\x80\x80", false},
                      Utf8Case{"cut_short", "ok \xE2\x82", false}, Utf8Case{"latin1", "caf\xE9", false},
                      Utf8Case{"bad_third_byte", "\xE2\x82\x41", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// An invalid run that began a valid-looking sequence becomes one replacement, while bytes that can
// start nothing get one each. So a cut-short form gives one U+FFFD, while an overlong pair gives
// two, and the byte that breaks a sequence is read again as a fresh start.
TEST(Utf8Text, DecodingReplacesEachMaximalInvalidPartOnce) {
  const struct {
    std::string_view bytes;
    std::u32string code_points;
  } cases[] = {
      {"a\xC3\xA7\xF0\x9F\x98\x80", U"a\u00E7\U0001F600"},
      {"\x80\x80", U"\uFFFD\uFFFD"},
      {"\xE2\x82", U"\uFFFD"},                   // cut short: one replacement
      {"\xE2\x82\x41", U"\uFFFDA"},             // the byte that ends it starts over
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong: no valid lead
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  // The failure message shows the raw bytes of the case that differed.
  for (const auto& c : cases) EXPECT_EQ(decode_utf8(c.bytes), c.code_points) << c.bytes;
}

TEST(Utf8Text, GoesToUtf16AndBack) {
  EXPECT_EQ(utf8_to_utf16("caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00E9 \U0001F600");
  EXPECT_EQ(utf16_to_utf8(u"caf\u00E9 \U0001F600"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // Invalid input in either direction becomes U+FFFD rather than an error: one stray byte gives
  // one replacement.
  EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
  // Unpaired surrogates, a lone high one at the end and a low one first.
  EXPECT_EQ(utf16_to_utf8(std::u16string{u'a', char16_t{0xD83D}}), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf16_to_utf8(std::u16string{char16_t{0xDE00}, char16_t{0xD83D}, u'b'}), "\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  // Empty input gives empty output.
  EXPECT_EQ(utf16_to_utf8(u""), "");
}

}  // namespace
