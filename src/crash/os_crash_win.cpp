#include <windows.h>

#include <array>
#include <source_location>
#include <type_traits>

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
// empty. Only the first crashing thread gets this far (crash_hook.cpp), so one buffer serves.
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
  wchar_t* data() noexcept { return text_; }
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

bool is_separator(wchar_t c) noexcept { return c == L'\\' || c == L'/'; }

bool write_all(HANDLE handle, std::string_view text) noexcept {
  while (!text.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(text.size() < 0x40000000 ? text.size() : 0x40000000);
    if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

void create_folders(const std::filesystem::path& folder) noexcept {
  g_path.clear();
  if (!g_path.append(std::wstring_view(folder.native()))) return;
  wchar_t* text = g_path.data();
  // Each leading part in turn; those that exist or cannot be made (the drive, "\\server") fail quietly.
  for (std::size_t i = 1; i < g_path.size(); ++i) {
    if (!is_separator(text[i])) continue;
    const wchar_t separator = text[i];
    text[i] = L'\0';
    CreateDirectoryW(text, nullptr);
    text[i] = separator;
  }
  CreateDirectoryW(text, nullptr);
}

CrashFile::CrashFile(const std::filesystem::path& folder, std::string_view name) noexcept {
  g_path.clear();
  if (!g_path.append(std::wstring_view(folder.native())) || !g_path.append(std::wstring_view(L"\\")) || !g_path.append(name))
    return;
  // A link planted in the folder is not followed.
  HANDLE file = CreateFileW(g_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

CrashFile::~CrashFile() {
  if (is_open()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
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
