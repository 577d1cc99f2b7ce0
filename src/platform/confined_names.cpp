/*
 * Shared by the confined file backends: checks that a relative path holds plain names only, and
 * makes random temporary file names.
 */
#include "platform/confined_names.h"

#include <array>
#include <cstddef>

#include "platform/random.h"

namespace parlune::platform {

bool plain_names(const std::filesystem::path& relative) {
  if (relative.has_root_path()) return false;
  for (const auto& part : relative) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

Result<std::string> temp_name() {
  std::array<std::byte, 8> random{};
  if (!fill_random(random)) return Error{"no random source for a temporary name"};
  std::string name = ".parlune-";
  for (std::byte b : random) {
    constexpr char kHex[] = "0123456789abcdef";
    // Each byte becomes two hex digits, high nibble first, so 8 bytes give 16 digits between
    // ".parlune-" and ".part".
    name += kHex[std::to_integer<unsigned>(b) >> 4];
    name += kHex[std::to_integer<unsigned>(b) & 15];
  }
  return name + ".part";
}

}  // namespace parlune::platform
