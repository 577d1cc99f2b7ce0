/*
 * Adds hash sources to a policy and renders it as header text; with_hashes takes the policy by
 * value so the configured one it is given stays unchanged.
 */
#include "config/content_policy.h"

namespace parlune::config {

ContentSecurityPolicy with_hashes(ContentSecurityPolicy policy, const PolicyHashes& hashes) {
  auto append = [&policy](const char* directive, const std::vector<std::string_view>& sources) {
    // Skipping empty lists keeps operator[] from creating an empty directive.
    if (sources.empty()) return;
    auto& list = policy[directive];
    list.insert(list.end(), sources.begin(), sources.end());
  };
  append("script-src", hashes.scripts);
  append("style-src", hashes.styles);
  return policy;
}

std::string render_policy(const ContentSecurityPolicy& policy) {
  std::string out;
  // Directives come out in the map's name order; example: default-src 'self' and img-src 'self'
  // blob: render as "default-src 'self'; img-src 'self' blob:".
  for (const auto& [directive, sources] : policy) {
    if (!out.empty()) out += "; ";
    out += directive;
    for (const auto& source : sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

}  // namespace parlune::config
