#pragma once

#include "config/permission_set.h"

class QThreadPool;

namespace parlune::shell {
class CommandRouter;
}

namespace parlune::services {

// plugin:fs|exists, |write_file and |write_text_file, confined to the Downloads folder by the fs
// scope. The file work runs on `workers`, which must outlive every call in flight.
void add_fs_commands(shell::CommandRouter& router, QThreadPool& workers, config::Scope scope);

}  // namespace parlune::services
