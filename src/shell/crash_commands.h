#pragma once

namespace parlune::shell {

class CommandRouter;

// take_crash_reports: the app's own command, served without a grant in the permission set.
void add_crash_commands(CommandRouter& router);

}  // namespace parlune::shell
