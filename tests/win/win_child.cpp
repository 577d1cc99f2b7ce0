// The tests' other process. Its first argument says what it does:
//   second-launch <identifier> [arguments...]  claims the single instance; exit 0 after a hand-off,
//                                             10 when it became the running instance itself
//   crash <access-violation|exception|check>   installs the crash hook over handlers of its own, then crashes
//   run-reg [arguments...]                     runs the registry tool with the arguments
#include <windows.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "check.h"
#include "crash/crash_hook.h"
#include "platform/registry_tool.h"
#include "platform/single_instance.h"
#include "platform/win/text.h"

namespace {

void say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

[[noreturn]] void previous_terminate() {
  say("previous terminate handler ran\n");
  std::abort();
}

LONG WINAPI previous_filter(EXCEPTION_POINTERS*) {
  say("previous filter ran\n");
  return EXCEPTION_CONTINUE_SEARCH;
}

int crash(const std::wstring& mode) {
  std::set_terminate(previous_terminate);
  SetUnhandledExceptionFilter(previous_filter);
  parlune::crash::install_crash_hook();
  if (mode == L"access-violation") {
    volatile int* volatile nowhere = nullptr;  // both volatile, or the optimiser drops the store
    *nowhere = 1;
  }
  if (mode == L"exception") throw std::runtime_error("boom from the child");
  if (mode == L"check") parlune::test::check(mode.empty(), "ledger out of balance");
  return 3;
}

int second_launch(int argc, wchar_t** argv) {
  parlune::platform::Launch own;
  for (int i = 0; i < argc; ++i) own.args.push_back(parlune::platform::win::narrow(argv[i]));
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  own.working_folder = parlune::platform::win::narrow(folder);
  parlune::platform::SingleInstance instance(parlune::platform::win::narrow(argv[2]), [](parlune::platform::Launch) {});
  return instance.claim(own) == parlune::platform::SingleInstance::Claim::handed_over ? 0 : 10;
}

int run_reg(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 2; i < argc; ++i) arguments.push_back(parlune::platform::win::narrow(argv[i]));
  parlune::platform::run_reg(arguments);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring mode = argv[1];
  if (mode == L"second-launch" && argc >= 3) return second_launch(argc, argv);
  if (mode == L"crash" && argc == 3) return crash(argv[2]);
  if (mode == L"run-reg") return run_reg(argc, argv);
  return 2;
}
