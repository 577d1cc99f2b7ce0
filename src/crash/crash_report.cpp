/*
 * Makes the crash folder below base as needed and writes one crash text into a file named by the
 * time.
 */
#include "crash/crash_report.h"

#include "crash/crash_text.h"
#include "crash/os_crash.h"

namespace parlune::crash {

void write_crash_report(const std::filesystem::path& base, const CrashInfo& info,
                        std::chrono::system_clock::time_point now) noexcept {
  const os::CrashFolder folder(base, os::CrashFolder::kCreate);
  os::CrashFile file(folder, CrashFileName(now).view());
  // A refused folder leaves the file closed, and nothing is written.
  if (!file.is_open()) return;
  emit_crash_text(info, [&file](std::string_view piece) { return file.write(piece); });
}

}  // namespace parlune::crash
