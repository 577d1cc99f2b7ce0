/*
 * Runs a message-only window on its own thread and hands the window's messages to a Procedure.
 * start creates the window on the new thread and blocks until that thread reports success or an
 * error code through a promise; the thread then pumps messages until WM_DESTROY posts quit. The
 * destructor sets closing_ and posts WM_CLOSE, which the window procedure turns into DestroyWindow
 * only then, and joins the thread.
 */
#include "platform/win/message_window.h"

#include <future>

#include "platform/win/text.h"

namespace parlune::platform::win {

MessageWindow::MessageWindow(std::wstring name, Procedure procedure)
    : name_(std::move(name)), procedure_(std::move(procedure)) {}

Result<std::unique_ptr<MessageWindow>> MessageWindow::start(std::wstring name, Procedure procedure) {
  std::unique_ptr<MessageWindow> self(new MessageWindow(std::move(name), std::move(procedure)));
  std::promise<DWORD> made;
  auto outcome = made.get_future();
  // The thread gets a raw pointer; the object stays owned here and is returned only after the
  // thread has reported success, or after the thread is joined on failure.
  self->thread_ = std::thread([self = self.get(), made = std::move(made)]() mutable {
    const DWORD error = self->make_window();
    made.set_value(error);
    if (error != ERROR_SUCCESS) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  // Waiting here means window_ is set before start returns, and that a failed thread has already
  // ended before it is joined.
  if (const DWORD error = outcome.get(); error != ERROR_SUCCESS) {
    self->thread_.join();
    return system_error("creating a message window", error);
  }
  return self;
}

MessageWindow::~MessageWindow() {
  if (!thread_.joinable()) return;
  closing_ = true;
  if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
  thread_.join();
  // Unregistered only after the thread has ended, once the window is destroyed.
  UnregisterClassW(name_.c_str(), GetModuleHandleW(nullptr));
}

DWORD MessageWindow::make_window() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = dispatch;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = name_.c_str();
  // A class already registered under this name is reused; its procedure is the same dispatch, so
  // it serves this window too.
  if (RegisterClassW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return GetLastError();
  // this is passed as the creation parameter, which dispatch stores at WM_NCCREATE.
  window_ = CreateWindowExW(0, name_.c_str(), name_.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            window_class.hInstance, this);
  return window_ != nullptr ? ERROR_SUCCESS : GetLastError();
}

LRESULT CALLBACK MessageWindow::dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    // WM_NCCREATE is the first message that carries the creation parameters; any message before it
    // finds no object and goes to DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_CLOSE) {
    // Any WM_CLOSE not caused by the destructor is swallowed, so only the destructor ends the
    // window and its thread.
    if (self != nullptr && self->closing_) DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    // Makes GetMessageW return 0, which ends the thread's loop.
    PostQuitMessage(0);
    return 0;
  }
  if (self != nullptr) {
    // An empty answer from the procedure leaves the message to default processing.
    if (const auto answer = self->procedure_(message, wparam, lparam)) return *answer;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace parlune::platform::win
