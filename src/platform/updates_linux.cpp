#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/updates.h"

namespace parlune::platform {
namespace {

Error system_error(const char* what) { return {std::string(what) + ": " + std::strerror(errno)}; }

bool is_partial_package_name(std::string_view name) {
  if (!name.starts_with(kPartialPackagePrefix)) return false;
  const std::string_view rest = name.substr(kPartialPackagePrefix.size());
  return rest.size() == 6 && std::all_of(rest.begin(), rest.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

}  // namespace

std::string_view update_target() { return "linux"; }

// The package is the program file itself; staged beside it, it replaces it by one rename.
std::filesystem::path package_staging_folder(const std::filesystem::path& program) { return program.parent_path(); }

void remove_partial_packages(const std::filesystem::path& staging_folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(staging_folder, error);
  if (error) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!is_partial_package_name(name)) continue;
    std::error_code ignored;
    if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
    std::filesystem::remove(entry.path(), ignored);
  }
}

Result<> install_package(const std::filesystem::path& package, const std::filesystem::path& program, std::string_view) {
  struct stat installed {};
  if (stat(program.c_str(), &installed) != 0) return system_error("cannot read the installed program");
  const int fd = open(package.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_error("cannot open the update package");
  // The new program runs with the old one's permissions, and is on disk before it takes its name.
  const bool ready = fchmod(fd, installed.st_mode & 0777) == 0 && fsync(fd) == 0;
  const Error ready_error = ready ? Error{} : system_error("cannot prepare the update package");
  close(fd);
  if (!ready) return ready_error;
  if (rename(package.c_str(), program.c_str()) != 0) return system_error("cannot put the update in place");
  // The rename itself survives a power cut only once the folder is on disk; it has happened either way.
  if (const int dir = open(program.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace parlune::platform
