#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <source_location>

#include "crash/crash_dir.h"
#include "crash/os_crash.h"

namespace parlune::crash::os {

std::optional<std::filesystem::path> environment_path(const char* name) {
  // Set but empty names no folder, as the platform layer reads it: a relative path would put the
  // reports in whatever folder the program was started from.
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path temp_folder() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : folder;
}

namespace {

// A path held on the stack; too long a path leaves it empty, so nothing gets created or opened.
class PathBuffer {
 public:
  bool append(std::string_view piece) noexcept {
    if (failed_ || size_ + piece.size() >= sizeof text_) {
      failed_ = true;
      return false;
    }
    std::memcpy(text_ + size_, piece.data(), piece.size());
    size_ += piece.size();
    text_[size_] = '\0';
    return true;
  }
  const char* c_str() const noexcept { return failed_ ? "" : text_; }
  std::size_t size() const noexcept { return failed_ ? 0 : size_; }

 private:
  char text_[PATH_MAX] = {};
  std::size_t size_ = 0;
  bool failed_ = false;
};

// Crash folders and files are private: without LOCALAPPDATA they live in the shared temporary folder.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

bool write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Only this user may change it: another could swap its crash files for links, or read them.
bool is_private_folder(const struct stat& st) noexcept {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void refuse_folder(const PathBuffer& path) noexcept {
  for (std::string_view piece : {std::string_view("crash folder refused: "), std::string_view(path.c_str()),
                                 std::string_view(" is not a folder of this user that only it can change\n")})
    write_all(STDERR_FILENO, piece);
}

// One folder of the chain below the open folder `parent`, opened; -1 when it is missing or refused.
int open_chain_folder(int parent, const char* name, bool create, const PathBuffer& path) noexcept {
  const bool made = create && ::mkdirat(parent, name, kFolderMode) == 0;
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) refuse_folder(path);  // a link, a file or a folder we may not enter
    return -1;
  }
  struct stat st {};
  // A folder we made carries only our own rights, whatever the umask or inherited entries give.
  if (made) ::fchmod(fd, kFolderMode);
  if (::fstat(fd, &st) != 0 || !is_private_folder(st)) {
    refuse_folder(path);
    ::close(fd);
    return -1;
  }
  return fd;
}

int as_fd(std::intptr_t handle) noexcept { return static_cast<int>(handle); }

}  // namespace

CrashFolder::CrashFolder(const std::filesystem::path& base, bool create) noexcept : base_(base) {
  PathBuffer path;
  if (!path.append(base.native())) return;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string_view part : kCrashFolderChain) {
    if (fd < 0) return;
    if (!path.append("/") || !path.append(part)) {
      ::close(fd);
      return;
    }
    const char* name = path.c_str() + (path.size() - part.size());
    const int next = open_chain_folder(fd, name, create, path);
    ::close(fd);
    fd = next;
  }
  handle_ = fd;
}

CrashFolder::~CrashFolder() {
  if (is_open()) ::close(as_fd(handle_));
}

std::vector<std::filesystem::path> CrashFolder::names() const {
  std::vector<std::filesystem::path> out;
  if (!is_open()) return out;
  // A descriptor of its own, so the listing's position is not shared with handle_.
  const int fd = ::openat(as_fd(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return out;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return out;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") out.emplace_back(name);
  }
  ::closedir(dir);
  return out;
}

std::optional<std::string> CrashFolder::read_own_file(const std::filesystem::path& name, std::uintmax_t max_bytes) const {
  if (!is_open()) return std::nullopt;
  const int folder = as_fd(handle_);
  struct stat seen {};
  if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(seen.st_mode)) return std::nullopt;
  // Not made by us: taking it would hand the page whatever it points at or holds.
  if (S_ISLNK(seen.st_mode) || seen.st_uid != ::geteuid() || (S_ISREG(seen.st_mode) && seen.st_nlink != 1)) {
    ::unlinkat(folder, name.c_str(), 0);
    return std::nullopt;
  }
  if (!S_ISREG(seen.st_mode) || static_cast<std::uintmax_t>(seen.st_size) > max_bytes) return std::nullopt;
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat opened {};
  // Swapped since it was looked at: left for the next call to judge.
  if (::fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
    ::close(fd);
    return std::nullopt;
  }
  // One byte more than the size, to see a file that grew meanwhile.
  std::string bytes(static_cast<std::size_t>(opened.st_size) + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != static_cast<std::size_t>(opened.st_size)) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

void CrashFolder::remove(const std::filesystem::path& name) const {
  if (is_open()) ::unlinkat(as_fd(handle_), name.c_str(), 0);
}

CrashFile::CrashFile(const CrashFolder& folder, std::string_view name) noexcept {
  PathBuffer file_name;
  if (!folder.is_open() || !file_name.append(name)) return;
  const int dir = as_fd(folder.handle_);
  // Whatever holds the name goes first; the file is then made new, so a link planted in between
  // (only this user could) makes the open fail instead of being followed.
  ::unlinkat(dir, file_name.c_str(), 0);
  handle_ = ::openat(dir, file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
}

CrashFile::~CrashFile() {
  if (is_open()) ::close(as_fd(handle_));
}

bool CrashFile::write(std::string_view text) noexcept {
  return is_open() && write_all(static_cast<int>(handle_), text);
}

void write_error_stream(std::string_view text) noexcept { write_all(STDERR_FILENO, text); }

namespace {

struct FatalSignal {
  int number;
  const char* message;
};

// Signals that mean the process cannot go on. Requests to stop (SIGTERM, SIGINT) are not crashes.
constexpr std::array<FatalSignal, 7> kFatalSignals{{
    {SIGSEGV, "fatal signal SIGSEGV"},
    {SIGBUS, "fatal signal SIGBUS"},
    {SIGFPE, "fatal signal SIGFPE"},
    {SIGILL, "fatal signal SIGILL"},
    {SIGABRT, "fatal signal SIGABRT"},
    {SIGTRAP, "fatal signal SIGTRAP"},
    {SIGSYS, "fatal signal SIGSYS"},
}};

std::array<struct sigaction, kFatalSignals.size()> g_previous{};
CrashRecorder g_record = nullptr;

// A stack overflow leaves no stack for the handler, so the main thread gets a spare one.
alignas(16) char g_alternate_stack[64 * 1024];

[[noreturn]] void end_by_previous_handler(std::size_t index, int number, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous[index];
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    if (previous.sa_sigaction != nullptr) previous.sa_sigaction(number, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(number);
  }
  // The previous handler may return (or be none); the process still ends, by the signal's default action.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  raise(number);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, number);
  pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
  _exit(128 + number);
}

void on_fatal_signal(int number, siginfo_t* info, void* context) {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i].number != number) continue;
    constexpr auto here = std::source_location::current();
    g_record(CrashInfo{here.file_name(), here.line(), here.column(), kFatalSignals[i].message});
    end_by_previous_handler(i, number, info, context);
  }
}

}  // namespace

void install_fatal_handlers(CrashRecorder record) {
  g_record = record;
  stack_t spare{};
  spare.ss_sp = g_alternate_stack;
  spare.ss_size = sizeof g_alternate_stack;
  sigaltstack(&spare, nullptr);

  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i].number, &action, &g_previous[i]);
}

}  // namespace parlune::crash::os
