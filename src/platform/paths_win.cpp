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

bool has_leading_components(const std::filesystem::path& path, const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  auto it = path.begin();
  for (const auto& component : folder) {
    if (component.empty()) continue;  // a trailing separator
    if (it == path.end()) return false;
    const std::wstring& a = it->native();
    const std::wstring& b = component.native();
    // The ordinal, case-ignoring compare is the one NTFS uses for names.
    if (CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) !=
        CSTR_EQUAL)
      return false;
    ++it;
  }
  return true;
}

}  // namespace parlune::platform
