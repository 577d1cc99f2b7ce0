/*
 * Keeps the start-up entry as a desktop file, named after the entry, in the XDG autostart folder.
 * Enabling writes the whole file aside and renames it into place, disabling removes it, and the
 * check asks whether a regular file of that name exists. Every operation finds the file through
 * entry_file, so when neither variable gives an absolute folder all three fail alike.
 */
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/autostart.h"
#include "platform/desktop_entry.h"

namespace parlune::platform {
namespace {

namespace fs = std::filesystem;

// The XDG autostart folder: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
Result<fs::path> autostart_folder() {
  // A relative value is skipped and HOME is tried next.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && fs::path(config).is_absolute()) {
    return fs::path(config) / "autostart";
  }
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    return fs::path(home) / ".config" / "autostart";
  }
  return Error{"no home folder to keep the start-up entry in"};
}

Result<fs::path> entry_file(std::string_view name) {
  auto folder = autostart_folder();
  if (!folder.ok()) return folder;
  // The name is used as given, so "app" gives <folder>/app.desktop.
  return folder.value() / (std::string(name) + ".desktop");
}

// Name and Exec go through the desktop_entry helpers, so a line break or an argument with spaces
// cannot break the file's format.
std::string entry_text(std::string_view name, const fs::path& program, std::span<const std::string> args) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + desktop_string_value(std::string(name)) + "\n"
         "Exec=" + desktop_exec_value(program, std::vector<std::string>(args.begin(), args.end())) + "\n"
         "Terminal=false\n";
}

Error failure(const char* what, const fs::path& path, const std::error_code& error) {
  return {std::string(what) + " " + path.string() + ": " + error.message()};
}

}  // namespace

Result<> enable_autostart(std::string_view name, const fs::path& executable, std::span<const std::string> arguments) {
  auto file = entry_file(name);
  if (!file.ok()) return std::move(file).error();
  const fs::path& path = file.value();
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return failure("cannot create", path.parent_path(), error);

  // Written aside and renamed, so a session starting meanwhile never reads half an entry.
  const fs::path partial = path.string() + ".partial";
  {
    // trunc empties any partial file of that name that is already there.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << entry_text(name, executable, arguments);
    if (!out.flush()) return failure("cannot write", partial, std::error_code(errno, std::generic_category()));
  }
  // The rename replaces the old entry in one step, within the same folder.
  fs::rename(partial, path, error);
  if (error) {
    std::error_code ignored;
    // The partial file is dropped so it does not linger beside the entry; an error while removing
    // it is not reported.
    fs::remove(partial, ignored);
    return failure("cannot write", path, error);
  }
  return {};
}

Result<> disable_autostart(std::string_view name) {
  auto file = entry_file(name);
  if (!file.ok()) return std::move(file).error();
  std::error_code error;
  // fs::remove reports no error for a file that is not there, so disabling an absent entry
  // succeeds.
  fs::remove(file.value(), error);
  if (error) return failure("cannot remove", file.value(), error);
  return {};
}

Result<bool> autostart_enabled(std::string_view name) {
  auto file = entry_file(name);
  if (!file.ok()) return std::move(file).error();
  std::error_code error;
  const bool present = fs::is_regular_file(file.value(), error);
  // A missing file means not enabled; other failures, such as a folder that cannot be read, are
  // reported.
  if (error && error != std::errc::no_such_file_or_directory) return failure("cannot read", file.value(), error);
  return present;
}

}  // namespace parlune::platform
