/*
 * Linux side of the confined file operations: every folder below root is opened with openat and
 * O_NOFOLLOW relative to the descriptor of the one above, so each name is resolved inside a folder
 * already held. Writes go to a randomly named temporary file in the last folder, are synced, and
 * replace the target with renameat on that same descriptor. Existence checks use fstatat without
 * following links. Fd owns each descriptor and closes it on scope exit, so an early return leaks
 * none.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/confined_files.h"
#include "platform/confined_names.h"

namespace parlune::platform {
namespace {

namespace fs = std::filesystem;

// Move-only owner of one descriptor, -1 meaning none. Move assignment swaps, so the descriptor
// held before is closed when the moved-from object is destroyed.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

Error error_from(int err, const std::string& what) {
  // ELOOP is what O_NOFOLLOW gives for a link as the last name, and what open_folder_below puts in
  // for a link met on the way.
  if (err == ELOOP) return {what + ": a link is in the way, and links are not followed"};
  return {what + ": " + std::generic_category().message(err)};
}

struct OpenFolder {
  Fd fd;
  int error = 0;  // errno of the step that failed
};

// Opens root (canonical, chosen by us, not by the page) and then each folder below it.
OpenFolder open_folder_below(const fs::path& root, const fs::path& folders) {
  Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return {Fd(), errno};
  for (const auto& part : folders) {
    Fd next(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A link to a folder fails with ENOTDIR under O_DIRECTORY|O_NOFOLLOW; tell it apart.
    if (!next.valid()) {
      const int err = errno;
      struct stat st {};
      // fstatat with AT_SYMLINK_NOFOLLOW looks at the name itself; only if it is a link does the
      // error become ELOOP, otherwise the errno of the open (for example ENOENT) stays.
      const bool link = ::fstatat(dir.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
      return {Fd(), link ? ELOOP : err};
    }
    // The swap hands the parent's descriptor to next, which closes it at the end of this
    // iteration.
    dir = std::move(next);
  }
  return {std::move(dir), 0};
}

int write_all(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    // A short write is followed by another call for the rest; EINTR retries without advancing.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

Result<> write_file_below(const fs::path& root, const fs::path& relative, std::span<const std::byte> bytes) {
  // An empty path would name root itself, which cannot be replaced by a file, so it is refused.
  if (!plain_names(relative) || relative.empty()) return Error{"not a file name: " + relative.string()};
  const OpenFolder dir = open_folder_below(root, relative.parent_path());
  if (!dir.fd.valid()) return error_from(dir.error, "cannot open the folder of " + relative.string());
  const auto temp = temp_name();
  if (!temp.ok()) return temp.error();

  // The content goes to a fresh file beside the target and replaces it by a rename, which
  // replaces a link by the file instead of writing through it.
  Fd file(::openat(dir.fd.get(), temp.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return error_from(errno, "cannot create " + relative.string());
  int err = write_all(file.get(), bytes);
  // Syncing before the rename means the target name is only moved onto content that has reached
  // the disk.
  if (err == 0 && ::fsync(file.get()) != 0) err = errno;
  // release hands the descriptor to close so that a close error is seen and Fd does not close it a
  // second time.
  if (err == 0 && ::close(file.release()) != 0) err = errno;
  // Both names are resolved against the same held folder, so the rename cannot leave it.
  if (err == 0 && ::renameat(dir.fd.get(), temp.value().c_str(), dir.fd.get(), relative.filename().c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(dir.fd.get(), temp.value().c_str(), 0);
    return error_from(err, "cannot write " + relative.string());
  }
  return {};
}

Result<bool> exists_below(const fs::path& root, const fs::path& relative) {
  if (!plain_names(relative)) return Error{"not a path below the folder: " + relative.string()};
  if (relative.empty()) {
    struct stat st {};
    // Root alone is looked at with stat, which follows links; root may be reached through one.
    return ::stat(root.c_str(), &st) == 0;
  }
  const OpenFolder dir = open_folder_below(root, relative.parent_path());
  if (!dir.fd.valid()) {
    // A missing folder, or a name on the way that is no folder, means the entry cannot exist, so
    // the answer is false rather than an error.
    if (dir.error == ENOENT || dir.error == ENOTDIR) return false;
    return error_from(dir.error, "cannot open the folder of " + relative.string());
  }
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW makes a link count as present even when what it points at is missing.
  if (::fstatat(dir.fd.get(), relative.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno == ENOENT) return false;
  return error_from(errno, "cannot look at " + relative.string());
}

}  // namespace parlune::platform
