#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <variant>
#include <vector>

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

std::variant<fs::path, std::string> entry_file(std::string_view name) {
  auto folder = autostart_folder();
  if (auto* error = std::get_if<std::string>(&folder)) return *error;
  return std::get<fs::path>(folder) / (std::string(name) + ".desktop");
}

std::string entry_text(std::string_view name, const fs::path& program, std::span<const std::string> args) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + desktop_string_value(std::string(name)) + "\n"
         "Exec=" + desktop_exec_value(program, std::vector<std::string>(args.begin(), args.end())) + "\n"
         "Terminal=false\n";
}

PlatformError failure(const char* what, const fs::path& path, const std::error_code& error) {
  return {std::string(what) + " " + path.string() + ": " + error.message()};
}

}  // namespace

Status enable_autostart(std::string_view name, const fs::path& executable, std::span<const std::string> arguments) {
  auto file = entry_file(name);
  if (auto* error = std::get_if<std::string>(&file)) return PlatformError{*error};
  const fs::path& path = std::get<fs::path>(file);
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return failure("cannot create", path.parent_path(), error);

  // Written aside and renamed, so a session starting meanwhile never reads half an entry.
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << entry_text(name, executable, arguments);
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

Status disable_autostart(std::string_view name) {
  auto file = entry_file(name);
  if (auto* error = std::get_if<std::string>(&file)) return PlatformError{*error};
  std::error_code error;
  fs::remove(std::get<fs::path>(file), error);
  if (error) return failure("cannot remove", std::get<fs::path>(file), error);
  return std::nullopt;
}

Result<bool> autostart_enabled(std::string_view name) {
  auto file = entry_file(name);
  if (auto* error = std::get_if<std::string>(&file)) return PlatformError{*error};
  std::error_code error;
  const bool present = fs::is_regular_file(std::get<fs::path>(file), error);
  if (error && error != std::errc::no_such_file_or_directory) return failure("cannot read", std::get<fs::path>(file), error);
  return present;
}

}  // namespace parlune::platform
