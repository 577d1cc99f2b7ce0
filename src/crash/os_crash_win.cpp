#include <windows.h>

#include <array>
#include <source_location>
#include <type_traits>

#include "crash/crash_dir.h"
#include "crash/crash_text.h"
#include "crash/os_crash.h"
#include "platform/paths.h"

namespace parlune::crash::os {

std::optional<std::filesystem::path> environment_path(const char* name) { return platform::environment_folder(name); }

std::filesystem::path temp_folder() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path(L"C:\\Windows\\Temp") : folder;
}

namespace {

// Crash-time paths are built here rather than on the stack, which a stack overflow leaves nearly
// empty. Only the first crashing thread gets this far (crash_hook.cpp), so g_path serves it; the
// reader, on the main thread, has a buffer of its own.
class PathBuffer {
 public:
  // Takes wide text, or ASCII (file names), one character each.
  template <typename Char>
  bool append(std::basic_string_view<Char> piece) noexcept {
    if (failed_ || size_ + piece.size() >= kCapacity) {
      failed_ = true;
      return false;
    }
    for (const Char c : piece) text_[size_++] = static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(c));
    text_[size_] = L'\0';
    return true;
  }
  const wchar_t* c_str() const noexcept { return failed_ ? L"" : text_; }
  std::size_t size() const noexcept { return failed_ ? 0 : size_; }
  void clear() noexcept {
    size_ = 0;
    failed_ = false;
    text_[0] = L'\0';
  }

 private:
  static constexpr std::size_t kCapacity = 32768;  // the longest path Windows takes
  wchar_t text_[kCapacity] = {};
  std::size_t size_ = 0;
  bool failed_ = false;
};

PathBuffer g_path;
PathBuffer g_reader_path;

bool write_all(HANDLE handle, std::string_view text) noexcept {
  while (!text.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(text.size() < 0x40000000 ? text.size() : 0x40000000);
    if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

HANDLE as_handle(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

void refuse_folder() noexcept {
  write_error_stream("crash folder refused: a folder on its way is a link or no folder\n");
}

// The folder `path` names, held open so that it cannot be renamed or replaced meanwhile; a link
// (a reparse point) or anything that is no folder is refused.
HANDLE open_chain_folder(const PathBuffer& path, bool create) noexcept {
  if (create) CreateDirectoryW(path.c_str(), nullptr);
  HANDLE folder = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) refuse_folder();
    return folder;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD kind = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (!GetFileInformationByHandle(folder, &info) || (info.dwFileAttributes & kind) != FILE_ATTRIBUTE_DIRECTORY) {
    refuse_folder();
    CloseHandle(folder);
    return INVALID_HANDLE_VALUE;
  }
  return folder;
}

// The crash folder below base, for the reader, which runs on the main thread and must not share
// g_path with a crash on another one.
std::filesystem::path folder_path(const std::filesystem::path& base) {
  std::filesystem::path folder = base;
  for (const std::string_view part : kCrashFolderChain) folder /= part;
  return folder;
}

}  // namespace

CrashFolder::CrashFolder(const std::filesystem::path& base, bool create) noexcept : base_(base) {
  // Only the writer makes folders, at crash time; the reader checks them from the main thread.
  PathBuffer& path = create ? g_path : g_reader_path;
  path.clear();
  if (!path.append(std::wstring_view(base.native()))) return;
  HANDLE held = INVALID_HANDLE_VALUE;
  for (const std::string_view part : kCrashFolderChain) {
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
    if (!path.append(std::wstring_view(L"\\")) || !path.append(part)) return;
    held = open_chain_folder(path, create);
    if (held == INVALID_HANDLE_VALUE) return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(held);
}

CrashFolder::~CrashFolder() {
  if (is_open()) CloseHandle(as_handle(handle_));
}

std::vector<std::filesystem::path> CrashFolder::names() const {
  std::vector<std::filesystem::path> out;
  if (!is_open()) return out;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder_path(base_), error), end; !error && it != end; it.increment(error))
    out.push_back(it->path().filename());
  return out;
}

std::optional<std::string> CrashFolder::read_own_file(const std::filesystem::path& name, std::uintmax_t max_bytes) const {
  if (!is_open()) return std::nullopt;
  const std::filesystem::path path = folder_path(base_) / name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;  // a subfolder fails here too
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A link: removed as itself, never read through.
    CloseHandle(file);
    DeleteFileW(path.c_str());
    return std::nullopt;
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  std::optional<std::string> bytes;
  if (known && size <= max_bytes) {
    // One byte more than the size, to see a file that grew meanwhile.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t got = 0;
    DWORD n = 0;
    while (got < text.size() && ReadFile(file, text.data() + got, static_cast<DWORD>(text.size() - got), &n, nullptr) && n > 0)
      got += n;
    if (got == size) {
      text.resize(got);
      bytes = std::move(text);
    }
  }
  CloseHandle(file);
  return bytes;
}

void CrashFolder::remove(const std::filesystem::path& name) const {
  if (is_open()) DeleteFileW((folder_path(base_) / name).c_str());
}

CrashFile::CrashFile(const CrashFolder& folder, std::string_view name) noexcept {
  if (!folder.is_open()) return;
  g_path.clear();
  if (!g_path.append(std::wstring_view(folder.base_.native()))) return;
  for (const std::string_view part : kCrashFolderChain) {
    if (!g_path.append(std::wstring_view(L"\\")) || !g_path.append(part)) return;
  }
  if (!g_path.append(std::wstring_view(L"\\")) || !g_path.append(name)) return;
  // Whatever holds the name goes first (a link as itself); the file is then made new.
  DeleteFileW(g_path.c_str());
  HANDLE file = CreateFileW(g_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

CrashFile::~CrashFile() {
  if (is_open()) CloseHandle(as_handle(handle_));
}

bool CrashFile::write(std::string_view text) noexcept {
  return is_open() && write_all(reinterpret_cast<HANDLE>(handle_), text);
}

void write_error_stream(std::string_view text) noexcept {
  HANDLE error_stream = GetStdHandle(STD_ERROR_HANDLE);
  if (error_stream != nullptr && error_stream != INVALID_HANDLE_VALUE) write_all(error_stream, text);
}

namespace {

struct FatalException {
  DWORD code;
  std::string_view message;
};

constexpr std::array<FatalException, 7> kFatalExceptions{{
    {EXCEPTION_ACCESS_VIOLATION, "fatal exception EXCEPTION_ACCESS_VIOLATION"},
    {EXCEPTION_STACK_OVERFLOW, "fatal exception EXCEPTION_STACK_OVERFLOW"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "fatal exception EXCEPTION_ILLEGAL_INSTRUCTION"},
    {EXCEPTION_PRIV_INSTRUCTION, "fatal exception EXCEPTION_PRIV_INSTRUCTION"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "fatal exception EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_IN_PAGE_ERROR, "fatal exception EXCEPTION_IN_PAGE_ERROR"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "fatal exception EXCEPTION_DATATYPE_MISALIGNMENT"},
}};

// "fatal exception 0x" and the code in hexadecimal, for codes without a name here.
class UnnamedException {
 public:
  explicit UnnamedException(DWORD code) noexcept {
    constexpr std::string_view kPrefix = "fatal exception 0x";
    for (const char c : kPrefix) text_[size_++] = c;
    for (int shift = 28; shift >= 0; shift -= 4) text_[size_++] = "0123456789ABCDEF"[(code >> shift) & 0xF];
  }
  std::string_view view() const noexcept { return {text_, size_}; }

 private:
  char text_[32] = {};
  std::size_t size_ = 0;
};

// GCC raises this code to unwind a C++ throw; the C runtime's own filter lets it continue, so that an
// exception nobody catches reaches std::terminate (and the crash hook's terminate handler).
bool is_gcc_throw(const EXCEPTION_RECORD& record) noexcept {
  constexpr DWORD kGccMagic = 0x20474343;  // "GCC " with the customer bit
  return (record.ExceptionCode & 0x20FFFFFF) == kGccMagic && (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0;
}

LPTOP_LEVEL_EXCEPTION_FILTER g_previous = nullptr;
CrashRecorder g_record = nullptr;

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  if (is_gcc_throw(record)) return g_previous != nullptr ? g_previous(exception) : EXCEPTION_CONTINUE_EXECUTION;

  constexpr auto here = std::source_location::current();
  const UnnamedException unnamed(record.ExceptionCode);
  std::string_view message = unnamed.view();
  for (const auto& fatal : kFatalExceptions)
    if (fatal.code == record.ExceptionCode) message = fatal.message;
  g_record(CrashInfo{here.file_name(), here.line(), here.column(), message});
  if (g_previous != nullptr) g_previous(exception);
  // Whatever the previous filter answered, the process ends now: without unwinding, without the
  // system's crash dialog, with the exception's code as its exit code.
  TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void install_fatal_handlers(CrashRecorder record) {
  g_record = record;
  g_previous = SetUnhandledExceptionFilter(on_unhandled_exception);
}

}  // namespace parlune::crash::os
