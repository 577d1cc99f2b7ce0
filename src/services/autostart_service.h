#pragma once

#include "platform/autostart.h"

namespace parlune::shell {
class CommandRouter;
}

namespace parlune::services {

// plugin:autostart|enable, |disable and |is_enabled for the entry that starts the program.
void add_autostart_commands(shell::CommandRouter& router, platform::AutostartEntry entry);

}  // namespace parlune::services
