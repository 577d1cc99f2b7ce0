#pragma once

class QThreadPool;

namespace parlune::shell {
class CommandRouter;
}

namespace parlune::services {

// plugin:path|*: the Downloads folder (resolve_directory, looked up on `workers`) and path text
// operations.
void add_path_commands(shell::CommandRouter& router, QThreadPool& workers);

}  // namespace parlune::services
