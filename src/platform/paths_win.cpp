#include <windows.h>

#include <string>

#include "platform/paths.h"
#include "platform/win/text.h"

namespace parlune::platform {

std::optional<std::filesystem::path> environment_folder(std::string_view name) {
  const std::wstring wide_name = win::widen(name);
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::nullopt;
    if (length < value.size()) {
      value.resize(length);
      return std::filesystem::path(value);
    }
    value.resize(length);  // the size it needs, with the terminator
  }
}

bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  // The ordinal, case-ignoring compare is the one NTFS uses for names.
  return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace parlune::platform
