/*
 * Asks the shell for the Downloads known folder, which follows the user's own relocation of it.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/user_dirs.h"

namespace parlune::platform {

std::optional<std::filesystem::path> download_dir() {
  wchar_t* folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &folder);
  std::optional<std::filesystem::path> path;
  if (SUCCEEDED(result) && folder != nullptr && folder[0] != L'\0') path = std::filesystem::path(folder);
  // The string is freed on every path, as this API requires; freeing null does nothing.
  CoTaskMemFree(folder);
  return path;
}

}  // namespace parlune::platform
