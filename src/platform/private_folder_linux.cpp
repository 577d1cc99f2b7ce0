/*
 * Creates any missing folders of the chain with mode 0700. It then checks that the final path is a
 * directory owned by this user, and narrows its mode to 0700 when it differs.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/private_folder.h"

namespace parlune::platform {
namespace {

Error failure(const std::filesystem::path& at, const char* what) {
  return {at.string() + ": " + what};
}

}  // namespace

Result<> make_private_folder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return failure(folder, "not an absolute path");
  // From the deepest existing folder down, each new one is made 0700 as the XDG rules ask.
  std::vector<std::filesystem::path> missing;
  // Walks upward until lstat finds something, stopping at the root, where parent_path is the path
  // itself. For /a/b/c with /a existing, missing holds /a/b/c and then /a/b.
  for (std::filesystem::path at = folder; at != at.parent_path(); at = at.parent_path()) {
    struct stat st{};
    if (lstat(at.c_str(), &st) == 0) break;
    if (errno != ENOENT) return failure(at, std::strerror(errno));
    missing.push_back(at);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted, since another process may create the folder between the lstat above and
    // this mkdir.
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return failure(*it, std::strerror(errno));
  }
  struct stat st{};
  // lstat does not follow a symbolic link, so a link at folder fails the directory check.
  if (lstat(folder.c_str(), &st) != 0) return failure(folder, std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return failure(folder, "not a folder");
  if (st.st_uid != geteuid()) return failure(folder, "owned by another user");
  if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) return failure(folder, std::strerror(errno));
  return {};
}

}  // namespace parlune::platform
