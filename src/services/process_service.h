#pragma once

#include <QStringList>

namespace parlune::shell {
class CommandRouter;
}

namespace parlune::services {

// plugin:process|exit and |restart. `launch_args` are the program's own arguments (without the
// program name), which a restart passes on unchanged.
void add_process_commands(shell::CommandRouter& router, QStringList launch_args);

}  // namespace parlune::services
