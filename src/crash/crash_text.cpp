#include "crash/crash_text.h"

#include <charconv>
#include <cstring>

namespace parlune::crash {

DecimalText::DecimalText(std::uint64_t value) noexcept {
  // 20 digits hold every 64-bit value, so the conversion cannot run out of room.
  size_ = static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr - digits_);
}

CrashFileName::CrashFileName(std::chrono::system_clock::time_point now) noexcept {
  // duration_cast cuts towards zero: whole seconds times 1,000 plus the cut sub-second part.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const DecimalText number(ms > 0 ? static_cast<std::uint64_t>(ms) : 0);
  constexpr std::string_view kExtension = ".txt";
  std::memcpy(text_, number.view().data(), number.view().size());
  std::memcpy(text_ + number.view().size(), kExtension.data(), kExtension.size());
  size_ = number.view().size() + kExtension.size();
}

}  // namespace parlune::crash
