#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/single_instance.h"
#include "platform/win/message_window.h"
#include "platform/win/text.h"

namespace parlune::platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kHandOffLimit = std::chrono::milliseconds(10'000);
constexpr auto kWindowPoll = std::chrono::milliseconds(50);
// The tag a handover's WM_COPYDATA carries, so that other data sent to the window is not taken for one.
constexpr ULONG_PTR kLaunchMessageTag = 0x504C4E31;  // "PLN1"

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

// The running instance may be just starting, with its lock taken and its window not yet made.
HWND find_running_window(const Names& names, Clock::time_point deadline) {
  for (;;) {
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, names.window.c_str(), names.window.c_str());
    if (window != nullptr || Clock::now() >= deadline) return window;
    std::this_thread::sleep_for(kWindowPoll);
  }
}

void hand_off(const Names& names, const Launch& own) {
  const auto deadline = Clock::now() + kHandOffLimit;
  HWND window = find_running_window(names, deadline);
  if (window == nullptr) return;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  AllowSetForegroundWindow(process);

  std::string message = handover_message(own);
  COPYDATASTRUCT data{kLaunchMessageTag, static_cast<DWORD>(message.size()), message.data()};
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  DWORD_PTR taken = 0;
  SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                      static_cast<UINT>(left > 0 ? left : 1), &taken);
}

// The launch a WM_COPYDATA holds, or none when it is not a whole handover message.
std::optional<Launch> read_launch(const COPYDATASTRUCT& data) {
  if (data.dwData != kLaunchMessageTag || data.lpData == nullptr) return std::nullopt;
  LaunchReader reader;
  const std::string_view bytes(static_cast<const char*>(data.lpData), data.cbData);
  if (reader.feed(bytes) != LaunchReader::Status::complete) return std::nullopt;
  return reader.launch();
}

void warn(const std::string& text) { std::fprintf(stderr, "single instance: %s\n", text.c_str()); }

}  // namespace

struct SingleInstance::State {
  std::string app_id;
  OnSecondLaunch on_second_launch;
  HANDLE mutex = nullptr;
  // Made after the lock, so it goes first.
  std::unique_ptr<win::MessageWindow> window;

  void close() {
    window.reset();
    if (mutex != nullptr) CloseHandle(mutex);
    mutex = nullptr;
  }
  ~State() { close(); }
};

SingleInstance::SingleInstance(std::string app_id, OnSecondLaunch on_second_launch)
    : state_(std::make_unique<State>()) {
  state_->app_id = std::move(app_id);
  state_->on_second_launch = std::move(on_second_launch);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim(const Launch& own) {
  if (!is_valid_identifier(state_->app_id)) {
    warn("the application identifier cannot name a lock");
    return Claim::running_instance;
  }
  const Names names = names_for(state_->app_id);
  state_->mutex = CreateMutexW(nullptr, FALSE, names.mutex.c_str());
  if (state_->mutex == nullptr) {
    warn(win::system_error("creating the lock", GetLastError()).message);
    return Claim::running_instance;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    hand_off(names, own);
    state_->close();
    return Claim::handed_over;
  }
  auto window = win::MessageWindow::start(names.window, [this](UINT message, WPARAM, LPARAM lparam) {
    std::optional<LRESULT> answer;
    if (message != WM_COPYDATA) return answer;
    auto launch = read_launch(*reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    if (launch) state_->on_second_launch(std::move(*launch));
    answer = launch ? TRUE : FALSE;
    return answer;
  });
  if (!window.ok()) {
    warn(window.error().message);
    return Claim::running_instance;
  }
  state_->window = std::move(window).value();
  return Claim::running_instance;
}

// The listener window takes launches from the claim on, on a thread of its own.
void SingleInstance::serve() {}

void SingleInstance::release() { state_->close(); }

}  // namespace parlune::platform
