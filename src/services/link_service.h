#pragma once

#include <optional>
#include <string>
#include <vector>

#include "result/result.h"

namespace parlune::config {
struct AppConfig;
}

namespace parlune::shell {
class CommandRouter;
class EventHub;
}  // namespace parlune::shell

namespace parlune::services {

// The links of the program's own schemes that launches carry, for the page.
class LinkService {
 public:
  LinkService(std::vector<std::string> schemes, shell::EventHub& events);

  // plugin:deep-link|get_current: null, or the list holding the latest launch's link.
  void add_commands(shell::CommandRouter& router);

  // A launch's arguments, program path first. When they carry a link (link_rule.h), it becomes
  // the current link and goes to the page as "deep-link://new-url"; otherwise nothing changes.
  void take_launch(const std::vector<std::string>& args_with_program);

 private:
  std::vector<std::string> schemes_;
  shell::EventHub& events_;
  std::optional<std::string> current_;
};

// Makes the system start this executable for links of the configured schemes. Written again at
// every start, so a moved program is found after its next start. Fails with the first failure.
Result<> register_link_schemes(const config::AppConfig& config);

}  // namespace parlune::services
