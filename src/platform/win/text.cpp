/*
 * Converts between the program's UTF-8 and the system's UTF-16 through text/utf8.h, builds Error
 * messages from Windows error codes, and quotes command-line arguments.
 */
#include "platform/win/text.h"

#include <windows.h>

#include "text/utf8.h"

namespace parlune::platform::win {

// wchar_t is UTF-16 on Windows.
std::wstring widen(std::string_view utf8) {
  const std::u16string units = text::utf8_to_utf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view utf16) {
  return text::utf16_to_utf8(std::u16string(utf16.begin(), utf16.end()));
}

Error system_error(std::string_view what, unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // A null buffer or a zero length gives an empty text, and then the message is only "<what>
  // failed: (<code>)".
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  std::string message(what);
  message += " failed: ";
  if (!text.empty()) message += narrow(text) + " ";
  message += "(" + std::to_string(code) + ")";
  return Error{std::move(message)};
}

std::wstring quote_argument(std::wstring_view argument) {
  // An empty argument is quoted too, as "", or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(argument);
  // Backslashes are literal except before a quote, where each needs doubling.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // For a\"b, the one backslash before the quote becomes three: two for the literal backslash
    // and one to escape the quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

}  // namespace parlune::platform::win
