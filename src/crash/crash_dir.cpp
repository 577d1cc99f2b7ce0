#include "crash/crash_dir.h"

#include "crash/os_crash.h"

namespace parlune::crash {

std::filesystem::path crash_dir() {
  const auto base = os::environment_path("LOCALAPPDATA");
  return (base ? *base : os::temp_folder()) / kFormerProductFolder / "crashes";
}

}  // namespace parlune::crash
