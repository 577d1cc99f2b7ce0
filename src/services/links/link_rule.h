#pragma once

#include <optional>
#include <string>
#include <vector>

namespace parlune::links {

// The link a launch carries: only when exactly one argument follows the program path and it is an
// absolute URL of one of `schemes`; returned in its serialized form. Anything else is no link, so
// a link never travels together with options.
std::optional<std::string> link_from_arguments(const std::vector<std::string>& args_with_program,
                                               const std::vector<std::string>& schemes);

}  // namespace parlune::links
