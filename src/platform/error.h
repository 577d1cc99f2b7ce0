#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace parlune::platform {

// What went wrong in an operating-system call, as text for logs and for the web interface.
struct PlatformError {
  std::string message;
};

// Success when empty.
using Status = std::optional<PlatformError>;

// A value or the error that kept it from being made.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(PlatformError error) : state_(std::move(error)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const PlatformError& error() const& { return std::get<1>(state_); }

 private:
  std::variant<T, PlatformError> state_;
};

}  // namespace parlune::platform
