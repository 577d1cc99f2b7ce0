#include <windows.h>

#include <string>

#include "platform/executable_path.h"
#include "platform/win/plain_path.h"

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

}  // namespace parlune::platform
