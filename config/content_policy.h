#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace parlune::config {

// Directive name -> sources, in the order they are written.
using ContentSecurityPolicy = std::map<std::string, std::vector<std::string>, std::less<>>;

// Sources a page adds for its own inline code and for the scripts the shell injects.
struct PolicyHashes {
  std::vector<std::string_view> scripts;
  std::vector<std::string_view> styles;
};

ContentSecurityPolicy with_hashes(ContentSecurityPolicy policy, const PolicyHashes& hashes);

// Header form: "name source source; name source".
std::string render_policy(const ContentSecurityPolicy& policy);

}  // namespace parlune::config
