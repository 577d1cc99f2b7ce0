#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crash/crash_dir.h"

namespace parlune::crash {

// Crash files larger than this are no crash text of ours; they are left in place unread.
inline constexpr std::uintmax_t kMaxCrashFileBytes = 1024 * 1024;

// Returns the UTF-8 texts stored in the crash folder below base (see crash_dir), in the folder's
// listing order, and deletes each file whose text it returned. Files that cannot be read, are not
// UTF-8 or are too large stay; links and other users' files are deleted unread (os::CrashFolder). A
// folder that is missing, cannot be listed or fails its checks gives none. Never fails.
std::vector<std::string> take_crash_reports(const std::filesystem::path& base = crash_base());

}  // namespace parlune::crash
