/*
 * Decides whether a path begins with a folder's components, matching name by name with the
 * platform's same_file_name.
 */
#include "platform/paths.h"

namespace parlune::platform {

bool has_leading_components(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // An empty folder matches no path, though its zero components would otherwise match every path.
  if (folder.empty()) return false;
  auto it = path.begin();
  for (const auto& component : folder) {
    if (component.empty()) continue;  // a trailing separator
    if (it == path.end() || !same_file_name(*it, component)) return false;
    ++it;
  }
  return true;
}

}  // namespace parlune::platform
