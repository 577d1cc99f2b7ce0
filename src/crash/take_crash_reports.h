#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crash/crash_dir.h"

namespace parlune::crash {

// Crash files larger than this are no crash text of ours; they are left in place unread.
inline constexpr std::uintmax_t kMaxCrashFileBytes = 1024 * 1024;

// Returns the UTF-8 texts stored in folder, in the folder's listing order, and deletes each file whose
// text it returned. Files that cannot be read, are not UTF-8 or are too large stay; a folder that cannot
// be listed gives none. Never fails.
std::vector<std::string> take_crash_reports(const std::filesystem::path& folder = crash_dir());

}  // namespace parlune::crash
