#pragma once

#include <chrono>
#include <filesystem>

#include "crash/crash_info.h"

namespace parlune::crash {

// Writes one crash file, named by `now`, into folder (created with its parents when missing).
// Safe inside a signal handler; every failure is ignored.
void write_crash_report(const std::filesystem::path& folder, const CrashInfo& info,
                        std::chrono::system_clock::time_point now) noexcept;

}  // namespace parlune::crash
