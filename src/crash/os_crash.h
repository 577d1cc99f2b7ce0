#pragma once

// The operating system's side of crash capture, one implementation file per OS.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "crash/crash_info.h"

namespace parlune::crash::os {

// An environment variable's value as a path; none when the variable is unset.
std::optional<std::filesystem::path> environment_path(const char* name);
std::filesystem::path temp_folder();

// Everything below runs at crash time, possibly inside a signal handler: no allocation, no locks,
// no exceptions.

// Creates the folder and its missing parents; failures are ignored.
void create_folders(const std::filesystem::path& folder) noexcept;

// A crash file opened for writing, created or truncated.
class CrashFile {
 public:
  CrashFile(const std::filesystem::path& folder, std::string_view name) noexcept;
  ~CrashFile();
  CrashFile(const CrashFile&) = delete;
  CrashFile& operator=(const CrashFile&) = delete;

  bool is_open() const noexcept { return handle_ != kClosed; }
  // Writes all of text; false when the writing has to end.
  bool write(std::string_view text) noexcept;

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

void write_error_stream(std::string_view text) noexcept;

using CrashRecorder = void (*)(const CrashInfo&) noexcept;

// Sends the OS's own fatal events (signals on POSIX, unhandled exceptions on Windows) to record,
// then to the handler that was installed before, and ends the process.
void install_fatal_handlers(CrashRecorder record);

}  // namespace parlune::crash::os
