#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "result/result.h"

namespace parlune::platform::win {

// A message-only window served by a thread of its own, for the system to send us messages on.
class MessageWindow {
 public:
  // Answers a message, or none to leave it to the default handling.
  using Procedure = std::function<std::optional<LRESULT>(UINT message, WPARAM wparam, LPARAM lparam)>;

  // The window's class and title are both `name`. The procedure runs on the window's thread.
  static Result<std::unique_ptr<MessageWindow>> start(std::wstring name, Procedure procedure);
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND handle() const noexcept { return window_; }

 private:
  MessageWindow(std::wstring name, Procedure procedure);
  static LRESULT CALLBACK dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  DWORD make_window();

  std::wstring name_;
  Procedure procedure_;
  HWND window_ = nullptr;
  // Set by the destructor: other programs can send WM_CLOSE too, and that must not end the window.
  std::atomic<bool> closing_{false};
  std::thread thread_;
};

}  // namespace parlune::platform::win
