#include <system_error>

#include "platform/file_tree.h"

namespace parlune::platform {

bool is_link(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

// remove_all removes links and never what they point at.
Result<> remove_tree(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return Error{"cannot remove " + path.string() + ": " + error.message()};
  return {};
}

}  // namespace parlune::platform
