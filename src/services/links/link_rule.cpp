/*
 * Picks the link out of a launch's arguments by parsing the lone argument as an absolute URL and
 * checking its scheme against the allowed list.
 */
#include "services/links/link_rule.h"

#include <algorithm>

#include "services/links/url_parser.h"

namespace parlune::links {

std::optional<std::string> link_from_arguments(const std::vector<std::string>& args_with_program,
                                               const std::vector<std::string>& schemes) {
  if (args_with_program.size() != 2) return std::nullopt;
  UrlParse url = parse_absolute_url(args_with_program[1]);
  // An http or file argument stops here too, since those come back as special_scheme rather than
  // parsed.
  if (url.outcome != UrlParse::Outcome::parsed) return std::nullopt;
  if (std::find(schemes.begin(), schemes.end(), url.scheme) == schemes.end()) return std::nullopt;
  return std::move(url.href);
}

}  // namespace parlune::links
