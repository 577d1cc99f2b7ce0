/*
 * Gathers crash texts left in the crash folder: each file that reads whole within the size limit
 * and is valid UTF-8 is kept, then deleted.
 */
#include "crash/take_crash_reports.h"

#include "crash/os_crash.h"
#include "text/utf8.h"

namespace parlune::crash {

std::vector<std::string> take_crash_reports(const std::filesystem::path& base) {
  std::vector<std::string> texts;
  const os::CrashFolder folder(base, !os::CrashFolder::kCreate);
  for (const auto& name : folder.names()) {
    auto text = folder.read_own_file(name, kMaxCrashFileBytes);
    if (!text || !parlune::text::is_valid_utf8(*text)) continue;
    texts.push_back(std::move(*text));
    // Deleted only once its text is kept.
    folder.remove(name);
  }
  return texts;
}

}  // namespace parlune::crash
