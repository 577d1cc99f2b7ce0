#pragma once

// Text helpers shared by the Windows implementation files.

#include <string>
#include <string_view>

#include "result/result.h"

namespace parlune::platform::win {

// The program's UTF-8 as the system's wide text and back (text/utf8.h): invalid input and unpaired
// surrogates become U+FFFD.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// "<what> failed: <the system's text for code> (<code>)".
Error system_error(std::string_view what, unsigned long code);

// Quotes one argument so that the C runtime's command-line parsing gives it back unchanged.
std::wstring quote_argument(std::wstring_view argument);

}  // namespace parlune::platform::win
