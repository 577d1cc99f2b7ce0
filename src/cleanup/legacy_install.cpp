/*
 * Removes what a former per-user installation left behind: its folder under LOCALAPPDATA, its
 * Start Menu and Desktop shortcuts, and three registry entries, all through the given System so
 * tests can fake each effect. Without an absolute LOCALAPPDATA nothing runs at all; the other
 * folders skip only their own step. The folder is spared when the running program sits inside it,
 * and its crash folder is kept while everything else goes. A failure ends its step quietly.
 */
#include "cleanup/legacy_install.h"

#include <array>
#include <string_view>
#include <system_error>

#include "crash/crash_dir.h"
#include "platform/executable_path.h"
#include "platform/file_tree.h"
#include "platform/paths.h"
#include "platform/registry_tool.h"

namespace parlune::cleanup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kShortcutName = "Tarnwick Live.lnk";

// The product's key, its uninstall entry, and, through /v, only its value under Run, so the other
// programs started at login stay.
const std::array<std::vector<std::string>, 3> kRegistryRuns = {{
    {"delete", "HKCU\\Software\\Oskerfell\\Tarnwick Live", "/f"},
    {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick Live", "/f"},
    {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Tarnwick Live", "/f"},
}};

// An empty or relative value would aim the deletions at the working folder: it counts as unset.
std::optional<fs::path> folder_variable(const System& system, const char* name) {
  auto value = system.environment(name);
  if (!value || !value->is_absolute()) return std::nullopt;
  return value;
}

// Also through links: deleting the folder the program runs from would break the next start.
bool program_inside(const fs::path& folder, const std::optional<fs::path>& executable) {
  if (!executable) return false;
  // Compared as written first, then with links resolved on both sides, and the second only counts
  // when neither resolution fails.
  if (platform::has_leading_components(executable->lexically_normal(), folder.lexically_normal())) return true;
  std::error_code a, b;
  const fs::path real_folder = fs::weakly_canonical(folder, a);
  const fs::path real_executable = fs::weakly_canonical(*executable, b);
  return !a && !b && platform::has_leading_components(real_executable, real_folder);
}

bool is_crash_folder(const fs::directory_entry& entry, const fs::path& crash_folder) {
  std::error_code error;
  // A link that points at the crash folder is not spared; only the real folder counts.
  return !platform::is_link(entry.path()) && entry.is_directory(error) && fs::equivalent(entry.path(), crash_folder, error);
}

// Entry by entry, so that a crash folder made meanwhile by a crashing thread is not swept away with
// the rest.
void remove_former_folder(const fs::path& folder, const fs::path& crash_folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  // A link in place of the folder goes to remove_tree whole rather than being listed entry by
  // entry.
  if (platform::is_link(folder)) {
    (void)platform::remove_tree(folder);
    return;
  }
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!is_crash_folder(*it, crash_folder)) doomed.push_back(it->path());
  }
  // A listing that failed partway removes nothing, so a half-seen folder is never swept.
  if (error) return;
  for (const fs::path& path : doomed) {
    // The first failed removal stops the rest, and the folder itself then stays.
    if (!platform::remove_tree(path).ok()) return;
  }
  // fs::remove fails on a folder that still holds the crash folder, which leaves it in place.
  fs::remove(folder, error);  // only once it is empty
}

void remove_shortcut(const fs::path& folder) {
  const fs::path file = folder / kShortcutName;
  std::error_code error;
  // A folder under that name is left, while symlink_status lets a link of that name, even one to a
  // folder, be removed as the link itself.
  if (fs::is_directory(fs::symlink_status(file, error))) return;
  fs::remove(file, error);
}

System real_system() {
  return {
      .environment = [](const char* name) { return platform::environment_folder(name); },
      .executable_path = platform::executable_path,
      .run_reg = [](const std::vector<std::string>& args) { platform::run_reg(args); },
      .crash_folder = crash::crash_dir(),
  };
}

}  // namespace

void cleanup_legacy_install(const System& system) {
  const auto local = folder_variable(system, "LOCALAPPDATA");
  if (!local) return;

  const fs::path former = *local / crash::kFormerProductFolder;
  // With the program at LOCALAPPDATA\Tarnwick Live\app.exe, the whole folder stays, crash folder
  // included.
  if (!program_inside(former, system.executable_path())) remove_former_folder(former, system.crash_folder);

  if (const auto roaming = folder_variable(system, "APPDATA")) {
    remove_shortcut(*roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs");
  }
  if (const auto profile = folder_variable(system, "USERPROFILE")) remove_shortcut(*profile / "Desktop");

  // These run even when the folder stays.
  for (const auto& args : kRegistryRuns) system.run_reg(args);
}

void cleanup_legacy_install() { cleanup_legacy_install(real_system()); }

}  // namespace parlune::cleanup
