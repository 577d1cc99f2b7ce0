/*
 * Reads the /proc/self/exe link to find the running executable; any read error gives no path.
 */
#include "platform/executable_path.h"

#include <system_error>

namespace parlune::platform {

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

}  // namespace parlune::platform
