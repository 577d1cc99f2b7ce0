#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <thread>

#include "platform/single_instance.h"
#include "platform/win/launch_message.h"
#include "platform/win/message_window.h"
#include "platform/win/text.h"

namespace parlune::platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kHandOffLimit = std::chrono::milliseconds(10'000);
constexpr auto kWindowPoll = std::chrono::milliseconds(50);

// The lock and the listening window, both named from the identifier.
struct Names {
  std::wstring mutex;
  std::wstring window;
};

Names names_for(std::string_view identifier) {
  const std::wstring base = win::widen(identifier) + L"-single-instance";
  return {L"Local\\" + base, base};
}

// Kernel object names cannot hold a backslash, and window class names end at 256 characters.
bool is_valid_identifier(std::string_view identifier) {
  return !identifier.empty() && identifier.size() <= 200 && identifier.find('\\') == std::string_view::npos;
}

std::vector<std::wstring> own_arguments() {
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  if (list == nullptr) return arguments;
  arguments.assign(list, list + count);
  LocalFree(list);
  return arguments;
}

std::wstring working_folder() {
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

// The running instance may be just starting, with its lock taken and its window not yet made.
HWND find_running_window(const Names& names, Clock::time_point deadline) {
  for (;;) {
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, names.window.c_str(), names.window.c_str());
    if (window != nullptr || Clock::now() >= deadline) return window;
    std::this_thread::sleep_for(kWindowPoll);
  }
}

void hand_off(const Names& names) {
  const auto deadline = Clock::now() + kHandOffLimit;
  HWND window = find_running_window(names, deadline);
  if (window == nullptr) return;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  AllowSetForegroundWindow(process);

  std::wstring message = win::encode_launch(working_folder(), own_arguments());
  COPYDATASTRUCT data{win::kLaunchMessageTag, static_cast<DWORD>(message.size() * sizeof(wchar_t)), message.data()};
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  DWORD_PTR taken = 0;
  SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                      static_cast<UINT>(left > 0 ? left : 1), &taken);
}

}  // namespace

struct InstanceListener::State {
  HANDLE mutex = nullptr;
  // Made after the lock, so it goes first.
  std::unique_ptr<win::MessageWindow> window;

  ~State() {
    window.reset();
    if (mutex != nullptr) CloseHandle(mutex);
  }
};

InstanceListener::InstanceListener(std::unique_ptr<State> state) : state_(std::move(state)) {}
InstanceListener::~InstanceListener() = default;

Result<std::unique_ptr<InstanceListener>> claim_single_instance(std::string_view identifier,
                                                               SecondLaunchHandler on_second_launch) {
  if (!is_valid_identifier(identifier))
    return PlatformError{"not an application identifier: \"" + std::string(identifier) + "\""};
  const Names names = names_for(identifier);
  auto state = std::make_unique<InstanceListener::State>();
  state->mutex = CreateMutexW(nullptr, FALSE, names.mutex.c_str());
  if (state->mutex == nullptr) return win::system_error("creating the single-instance lock", GetLastError());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    hand_off(names);
    return std::unique_ptr<InstanceListener>();
  }

  auto window = win::MessageWindow::start(
      names.window, [on_second_launch = std::move(on_second_launch)](UINT message, WPARAM, LPARAM lparam) {
        std::optional<LRESULT> answer;
        if (message != WM_COPYDATA) return answer;
        const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        auto launch = data.dwData == win::kLaunchMessageTag ? win::decode_launch(data.lpData, data.cbData) : std::nullopt;
        if (launch) on_second_launch(std::move(*launch));
        answer = launch ? TRUE : FALSE;
        return answer;
      });
  if (!window.ok()) return window.error();
  state->window = std::move(window).value();
  return std::make_unique<InstanceListener>(std::move(state));
}

}  // namespace parlune::platform
