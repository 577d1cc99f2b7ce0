#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crash/crash_info.h"

namespace parlune::crash {

// Every crash text starts with this fixed marker, whatever the product version is.
inline constexpr std::string_view kCrashTextPrefix = "v0.1.0 ";

// A number in decimal, held without allocating.
class DecimalText {
 public:
  explicit DecimalText(std::uint64_t value) noexcept;
  std::string_view view() const noexcept { return {digits_, size_}; }

 private:
  char digits_[20];
  std::size_t size_ = 0;
};

// Hands the crash text to sink piece by piece, so a signal handler can write it without allocating:
// "v0.1.0 panicked at <file>:<line>:<column>", then ":\n<message>" when the crash carries text.
template <typename Sink>
void emit_crash_text(const CrashInfo& info, Sink&& sink) {
  const DecimalText line(info.line);
  const DecimalText column(info.column);
  for (std::string_view piece : {kCrashTextPrefix, std::string_view("panicked at "), info.file,
                                 std::string_view(":"), line.view(), std::string_view(":"), column.view()}) {
    if (!sink(piece)) return;
  }
  if (info.message && sink(":\n")) sink(*info.message);
}

// "<milliseconds since 1970>.txt"; a clock before 1970 gives "0.txt".
class CrashFileName {
 public:
  explicit CrashFileName(std::chrono::system_clock::time_point now) noexcept;
  std::string_view view() const noexcept { return {text_, size_}; }

 private:
  char text_[32];
  std::size_t size_ = 0;
};

}  // namespace parlune::crash
