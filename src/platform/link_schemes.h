#pragma once

#include <string>
#include <vector>

#include "result/result.h"

namespace parlune::platform {

// The program that links of our schemes are to start.
struct LinkSchemeTarget {
  std::string app_id;        // names the system's entries
  std::string product_name;  // shown by the system where it names the handler
  std::string executable;    // full path of the running program
};

// Registers `target` as the handler of each scheme, in order, so that a link starts the program
// with the link as its one argument, written again at every start so that a moved program is found
// again. Stops at the first failure, with its error.
Result<> register_link_schemes(const LinkSchemeTarget& target, const std::vector<std::string>& schemes);

}  // namespace parlune::platform
