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

#include "crash/os_crash.h"

namespace parlune::crash::os {

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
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
  char* data() noexcept { return text_; }
  std::size_t size() const noexcept { return failed_ ? 0 : size_; }

 private:
  char text_[PATH_MAX] = {};
  std::size_t size_ = 0;
  bool failed_ = false;
};

// Crash folders and files are private: without LOCALAPPDATA they live in the shared temporary folder.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

}  // namespace

void create_folders(const std::filesystem::path& folder) noexcept {
  PathBuffer path;
  if (!path.append(folder.native())) return;
  char* text = path.data();
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (text[i] != '/') continue;
    text[i] = '\0';
    ::mkdir(text, kFolderMode);
    text[i] = '/';
  }
  ::mkdir(text, kFolderMode);
}

CrashFile::CrashFile(const std::filesystem::path& folder, std::string_view name) noexcept {
  PathBuffer path;
  if (!path.append(folder.native()) || !path.append("/") || !path.append(name)) return;
  // A link planted in the folder is not followed.
  handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
}

CrashFile::~CrashFile() {
  if (is_open()) ::close(static_cast<int>(handle_));
}

namespace {

bool write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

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
