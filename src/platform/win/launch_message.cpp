/*
 * Packs a second launch's working folder and arguments into one NUL-separated UTF-16 string, and
 * unpacks such bytes into narrowed fields after checking their size and their final terminator.
 */
#include "platform/win/launch_message.h"

#include <cstring>
#include <string_view>

#include "platform/win/text.h"

namespace parlune::platform::win {

std::wstring encode_launch(const std::wstring& working_folder, const std::vector<std::wstring>& arguments) {
  std::wstring message = working_folder;
  // For example, folder L"C:\w" and arguments {L"a"} give L"C:\w\0a\0": 7 characters, 14 bytes.
  message += L'\0';
  for (const std::wstring& argument : arguments) {
    message += argument;
    message += L'\0';
  }
  return message;
}

std::optional<SecondLaunch> decode_launch(const void* data, std::size_t bytes) {
  if (data == nullptr || bytes == 0 || bytes % sizeof(wchar_t) != 0) return std::nullopt;
  // Copied out: the sender's buffer need not be aligned for wchar_t.
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data, bytes);
  // Every field ends in NUL, so the last character must be one; because of this, find below always
  // finds a terminator, and fields holds at least the folder.
  if (text.back() != L'\0') return std::nullopt;

  std::vector<std::string> fields;
  std::wstring_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find(L'\0');
    fields.push_back(narrow(rest.substr(0, end)));
    // end + 1 skips the NUL; two NULs in a row give an empty argument.
    rest.remove_prefix(end + 1);
  }
  SecondLaunch launch;
  launch.working_folder = std::move(fields.front());
  launch.arguments.assign(std::make_move_iterator(fields.begin() + 1), std::make_move_iterator(fields.end()));
  return launch;
}

}  // namespace parlune::platform::win
