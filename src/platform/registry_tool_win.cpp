#include <windows.h>

#include <string>

#include "platform/registry_tool.h"
#include "platform/win/handle.h"
#include "platform/win/text.h"

namespace parlune::platform {

namespace {

using win::Handle;

std::wstring system_folder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// Reads the pipe until every writer has closed it; the tool's output is not used.
void drain(HANDLE pipe) {
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
  }
}

}  // namespace

void run_reg(std::span<const std::string> arguments) {
  const std::wstring folder = system_folder();
  if (folder.empty()) return;
  // The full path, so that no "reg" of the working folder or PATH runs in its place.
  const std::wstring program = folder + L"\\reg.exe";
  std::wstring command_line = win::quote_argument(program);
  for (const std::string& argument : arguments) command_line += L" " + win::quote_argument(win::widen(argument));

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end;
  Handle write_end;
  if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, 0)) return;
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

  // Only the pipe is handed down; the tool reads nothing.
  HANDLE inherited[] = {write_end.get()};
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::string list_storage(list_size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size)) return;
  const bool listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nullptr;
  startup.StartupInfo.hStdOutput = write_end.get();
  startup.StartupInfo.hStdError = write_end.get();
  startup.lpAttributeList = listed ? attributes : nullptr;
  PROCESS_INFORMATION process{};
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                      nullptr, &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(attributes);
  // Our copy of the write end goes, so the read below ends when the tool exits.
  write_end.close();
  if (!started) return;
  CloseHandle(process.hThread);
  drain(read_end.get());
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
}

}  // namespace parlune::platform
