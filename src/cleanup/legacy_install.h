#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace parlune::cleanup {

// What the clean-up reads from and does to the system; tests pass fakes.
struct System {
  std::function<std::optional<std::filesystem::path>(const char* name)> environment;
  // None when the running program's own path cannot be told.
  std::function<std::optional<std::filesystem::path>()> executable_path;
  // Runs the registry tool with these arguments and waits for it; every failure is swallowed.
  std::function<void(const std::vector<std::string>& args)> run_reg;
  // Crash texts wait here until they are reported, so the folder outlives the clean-up.
  std::filesystem::path crash_folder;
};

// Removes what the former per-user installation left behind: its folder, its two shortcuts and its
// registry entries. Ignores every failure; runs on the calling thread.
void cleanup_legacy_install(const System& system);
// The same on this system, for this user.
void cleanup_legacy_install();

}  // namespace parlune::cleanup
