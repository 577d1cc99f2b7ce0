#pragma once

#include <string>
#include <string_view>

// UTF-8 for the whole program: checking it, reading it into code points and writing it back, and
// UTF-16 both ways for the system calls that want it.
namespace parlune::text {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) noexcept;

// The UTF-8 decoder of the Encoding Standard: each maximal invalid subpart becomes one U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

// Appends the code point c, which must be a scalar value, in UTF-8.
void append_utf8(char32_t c, std::string& out);

// UTF-8 to UTF-16; invalid input becomes U+FFFD as decode_utf8 reads it.
std::u16string utf8_to_utf16(std::string_view bytes);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

}  // namespace parlune::text
