/*
 * Works out where crash texts live: LOCALAPPDATA, or the temporary folder when it is unset,
 * followed by the chain's folder names.
 */
#include "crash/crash_dir.h"

#include "crash/os_crash.h"

namespace parlune::crash {

std::filesystem::path crash_base() {
  const auto base = os::environment_path("LOCALAPPDATA");
  return base ? *base : os::temp_folder();
}

std::filesystem::path crash_dir() {
  std::filesystem::path folder = crash_base();
  for (const std::string_view part : kCrashFolderChain) folder /= part;
  return folder;
}

}  // namespace parlune::crash
