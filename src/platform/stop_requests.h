#pragma once

#include <functional>

#include "result/result.h"

namespace parlune::platform {

// Calls `stop` on the event loop's thread each time the system asks the program to end (on Linux a
// terminate, hang-up or interrupt signal), so that it ends the way its own quit does and what the
// page stored reaches the disk. Needs the application object; its error says why nothing is watched.
Result<> on_stop_request(std::function<void()> stop);

}  // namespace parlune::platform
