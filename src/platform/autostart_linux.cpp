#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/autostart.h"
#include "platform/desktop_entry.h"

namespace parlune::platform {
namespace {

namespace fs = std::filesystem;

// The XDG autostart folder: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
std::variant<fs::path, std::string> autostart_folder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && fs::path(config).is_absolute()) {
    return fs::path(config) / "autostart";
  }
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    return fs::path(home) / ".config" / "autostart";
  }
  return std::string("no home folder to keep the start-up entry in");
}

std::variant<fs::path, std::string> entry_file(const AutostartEntry& entry) {
  auto folder = autostart_folder();
  if (auto* error = std::get_if<std::string>(&folder)) return *error;
  return std::get<fs::path>(folder) / (entry.name + ".desktop");
}

std::string entry_text(const AutostartEntry& entry) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + desktop_string_value(entry.name) + "\n"
         "Exec=" + desktop_exec_value(entry.program, entry.args) + "\n"
         "Terminal=false\n";
}

std::string failure(const char* what, const fs::path& path, const std::error_code& error) {
  return std::string(what) + " " + path.string() + ": " + error.message();
}

}  // namespace

std::optional<std::string> enable_autostart(const AutostartEntry& entry) {
  auto file = entry_file(entry);
  if (auto* error = std::get_if<std::string>(&file)) return *error;
  const fs::path& path = std::get<fs::path>(file);
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return failure("cannot create", path.parent_path(), error);

  // Written aside and renamed, so a session starting meanwhile never reads half an entry.
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << entry_text(entry);
    if (!out.flush()) return failure("cannot write", partial, std::error_code(errno, std::generic_category()));
  }
  fs::rename(partial, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return failure("cannot write", path, error);
  }
  return std::nullopt;
}

std::optional<std::string> disable_autostart(const AutostartEntry& entry) {
  auto file = entry_file(entry);
  if (auto* error = std::get_if<std::string>(&file)) return *error;
  std::error_code error;
  fs::remove(std::get<fs::path>(file), error);
  if (error) return failure("cannot remove", std::get<fs::path>(file), error);
  return std::nullopt;
}

std::variant<bool, std::string> autostart_enabled(const AutostartEntry& entry) {
  auto file = entry_file(entry);
  if (auto* error = std::get_if<std::string>(&file)) return *error;
  std::error_code error;
  const bool present = fs::is_regular_file(std::get<fs::path>(file), error);
  if (error && error != std::errc::no_such_file_or_directory) return failure("cannot read", std::get<fs::path>(file), error);
  return present;
}

}  // namespace parlune::platform
