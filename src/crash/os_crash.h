#pragma once

// The operating system's side of crash capture, one implementation file per OS.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crash/crash_info.h"

namespace parlune::crash::os {

// An environment variable's value as a path; none when the variable is unset.
std::optional<std::filesystem::path> environment_path(const char* name);
std::filesystem::path temp_folder();

// The crash folder below `base` (the folders of kCrashFolderChain). It opens only when each folder of
// that chain is a real folder, no link, that nobody but this user can change; with kCreate the missing
// ones are made so. A folder that fails the check is left alone and named on the error stream. Opening
// and CrashFile are safe at crash time, possibly inside a signal handler: no allocation, no locks, no
// exceptions. `base` must outlive the object.
class CrashFolder {
 public:
  static constexpr bool kCreate = true;
  CrashFolder(const std::filesystem::path& base, bool create) noexcept;
  ~CrashFolder();
  CrashFolder(const CrashFolder&) = delete;
  CrashFolder& operator=(const CrashFolder&) = delete;

  bool is_open() const noexcept { return handle_ != kClosed; }

  // Not for crash time. The names in the folder, in the order the system lists them.
  std::vector<std::filesystem::path> names() const;
  // The bytes of a crash file: a regular file of this user's, no other name linked to it, at most
  // max_bytes long. A link or another user's file is removed unread, never followed; a folder or a
  // file too large is left as it is.
  std::optional<std::string> read_own_file(const std::filesystem::path& name, std::uintmax_t max_bytes) const;
  void remove(const std::filesystem::path& name) const;

 private:
  friend class CrashFile;
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  const std::filesystem::path& base_;  // for the systems that name files by their path
};

// A crash file of an open crash folder, opened for writing. It is made afresh: whatever had its name
// before (a link included) is removed first, never followed nor written through.
class CrashFile {
 public:
  CrashFile(const CrashFolder& folder, std::string_view name) noexcept;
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

// At crash time too.
void write_error_stream(std::string_view text) noexcept;

using CrashRecorder = void (*)(const CrashInfo&) noexcept;

// Sends the OS's own fatal events (signals on POSIX, unhandled exceptions on Windows) to record,
// then to the handler that was installed before, and ends the process.
void install_fatal_handlers(CrashRecorder record);

}  // namespace parlune::crash::os
