#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/paths.h"
#include "platform/win/plain_path.h"
#include "platform/win/text.h"

namespace parlune::platform {

std::optional<std::filesystem::path> executable_path() {
  // Paths may be longer than MAX_PATH; the buffer grows until the whole path fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(win::plain_path(buffer));
    }
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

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

std::optional<std::filesystem::path> downloads_folder() {
  wchar_t* folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &folder);
  std::optional<std::filesystem::path> path;
  if (SUCCEEDED(result) && folder != nullptr && folder[0] != L'\0') path = std::filesystem::path(folder);
  CoTaskMemFree(folder);
  return path;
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
