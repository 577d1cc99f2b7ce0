#pragma once

#include <QStringList>
#include <functional>

namespace parlune::shell {
class CommandRouter;
}

namespace parlune::services {

// plugin:process|exit and |restart. `launch_args` are the program's own arguments (without the
// program name), which a restart passes on unchanged. `before_restart` runs just before the new
// process starts (it gives up the single-instance claim, so the new process does not hand over).
void add_process_commands(shell::CommandRouter& router, QStringList launch_args, std::function<void()> before_restart);

}  // namespace parlune::services
