#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace parlune::shell {
class CommandRouter;
}

namespace parlune::services {

// The entry that starts the program when the user signs in.
struct AutostartEntry {
  std::string name;  // the product name; names the entry
  std::filesystem::path program;
  std::vector<std::string> args;
};

// plugin:autostart|enable, |disable and |is_enabled for the entry that starts the program.
void add_autostart_commands(shell::CommandRouter& router, AutostartEntry entry);

}  // namespace parlune::services
