/*
 * Helpers for the Windows tests: run_child starts win_child.exe from the folder of the running
 * test program and captures its combined output and exit code, TempFolder and ScopedEnvironment
 * undo their change in their destructors, and the rest read files, folders and current-user
 * registry values. make_link only works where unix_path finds wine's conversion export; elsewhere
 * it returns false without starting anything. ScopedEnvironment reads the old value before setting
 * the new one, which is what lets its destructor restore it.
 */
#include "test_support.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/win/text.h"

namespace fs = std::filesystem;

fs::path test_executable_folder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(std::wstring(path, length)).parent_path();
}

ChildResult run_child(const std::vector<std::wstring>& arguments, const std::wstring& working_folder) {
  const std::wstring program = (test_executable_folder() / L"win_child.exe").wstring();
  // Every part is quoted so the child's parser rebuilds the same list, e.g. "two words" stays one
  // argument and "" stays an empty one.
  std::wstring command_line = parlune::platform::win::quote_argument(program);
  for (const auto& argument : arguments) command_line += L" " + parlune::platform::win::quote_argument(argument);

  // Inheritable so the child can receive the pipe's write end as its stdout and stderr.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // The exit code stays 0xFFFFFFFF when the pipe or the process cannot be made.
  ChildResult result{0xFFFFFFFF, {}};
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return result;
  // Only the write end goes to the child; the read end stays with this process.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  // bInheritHandles is TRUE to pass the write end. An empty working_folder passes null, so the
  // child starts in this process's folder.
  const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      working_folder.empty() ? nullptr : working_folder.c_str(), &startup, &process);
  // The parent's copy must be closed, or ReadFile would never see end-of-file after the child
  // exits and the loop would block.
  CloseHandle(write_end);
  if (started) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &read, nullptr) && read > 0) result.output.append(buffer, read);
    WaitForSingleObject(process.hProcess, INFINITE);
    // Read after the wait, so the code is final and not STILL_ACTIVE.
    GetExitCodeProcess(process.hProcess, &result.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return result;
}

// The process id and tick count keep concurrent test processes from sharing a folder.
TempFolder::TempFolder(const std::wstring& name_part) {
  path_ = fs::temp_directory_path() / (name_part + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(GetTickCount64()));
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

std::optional<std::wstring> environment_value(const wchar_t* name) {
  // With no buffer the call returns the size including the terminator, or 0 when the variable is
  // absent.
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  // The second call returns the characters copied without the terminator, so the resize drops it:
  // for "abc", 4 then 3.
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, std::optional<std::wstring> value)
    : name_(name), previous_(environment_value(name)) {
  // A nullopt value passes null, which removes the variable.
  SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

ScopedEnvironment::~ScopedEnvironment() { SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Wine's own export, which no Windows has: the Unix path of a Windows one.
std::optional<std::wstring> unix_path(const fs::path& path) {
  using Convert = char* (*)(const wchar_t*);
  // Looked up at run time, so on Windows itself convert is null and the function returns nullopt.
  const auto convert =
      reinterpret_cast<Convert>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return std::nullopt;
  char* converted = convert(path.c_str());
  if (converted == nullptr) return std::nullopt;
  const std::wstring text = parlune::platform::win::widen(converted);
  // The converted text is copied by widen before its buffer is freed on the process heap.
  HeapFree(GetProcessHeap(), 0, converted);
  return text;
}

}  // namespace

bool make_link(const fs::path& target, const fs::path& link) {
  const auto unix_target = unix_path(target);
  const auto unix_link = unix_path(link);
  if (!unix_target || !unix_link) return false;
  using parlune::platform::win::quote_argument;
  // Wine starts a Unix program as it starts a Windows one.
  std::wstring command = L"Z:\\bin\\ln -s " + quote_argument(*unix_target) + L" " + quote_argument(*unix_link);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Wine's handle of a Unix process tells neither its end nor its exit code: the link is awaited.
  const ULONGLONG deadline = GetTickCount64() + 60'000;
  for (;;) {
    if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    if (GetTickCount64() > deadline) return false;
    Sleep(10);
  }
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ignored;
  // A folder that cannot be opened yields an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, ignored)) files.push_back(entry.path());
  return files;
}

std::optional<std::wstring> registry_text(const std::wstring& subkey, const wchar_t* name) {
  DWORD bytes = 0;
  // The first call passes no buffer and learns the size in bytes, terminator included;
  // RRF_RT_REG_SZ makes any other type fail.
  if (RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  // Resized to what the second call actually wrote, in case the value shrank between the two
  // calls.
  value.resize(bytes / sizeof(wchar_t));
  if (!value.empty() && value.back() == L'\0') value.pop_back();  // the terminator, and only that
  return value;
}

bool registry_key_exists(const std::wstring& subkey) {
  HKEY key = nullptr;
  // The key is opened only to prove that it exists, then closed at once.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
