#pragma once

// Text helpers shared by the Windows implementation files.

#include <string>
#include <string_view>

#include "platform/error.h"

namespace parlune::platform::win {

// UTF-8 to UTF-16; invalid input becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

// "<what> failed: <the system's text for code> (<code>)".
PlatformError system_error(std::string_view what, unsigned long code);

// Quotes one argument so that the C runtime's command-line parsing gives it back unchanged.
std::wstring quote_argument(std::wstring_view argument);

}  // namespace parlune::platform::win
