#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace parlune::platform {

// The entry that starts the program when the user signs in.
struct AutostartEntry {
  std::string name;  // the product name; names the entry
  std::filesystem::path program;
  std::vector<std::string> args;
};

// Each returns the system's error text on failure.
std::optional<std::string> enable_autostart(const AutostartEntry& entry);
std::optional<std::string> disable_autostart(const AutostartEntry& entry);
std::variant<bool, std::string> autostart_enabled(const AutostartEntry& entry);

}  // namespace parlune::platform
