#pragma once

#include <chrono>
#include <filesystem>

#include "crash/crash_info.h"

namespace parlune::crash {

// Writes one crash file, named by `now`, into the crash folder below base (see crash_dir), making
// the folders that are missing. Safe inside a signal handler; every failure is ignored.
void write_crash_report(const std::filesystem::path& base, const CrashInfo& info,
                        std::chrono::system_clock::time_point now) noexcept;

}  // namespace parlune::crash
