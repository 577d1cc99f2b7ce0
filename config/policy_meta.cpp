#include "config/policy_meta.h"

#include "config/ascii_search.h"

namespace parlune::config {
namespace {

// Just past the ">" of the first tag that starts with opening, or npos.
std::size_t after_tag(std::string_view html, std::string_view opening) {
  const std::size_t start = find_ignoring_case(html, opening);
  if (start == std::string_view::npos) return start;
  const std::size_t close = html.find('>', start);
  return close == std::string_view::npos ? close : close + 1;
}

std::string attribute_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// The page without the policy meta elements it carries: a build for browsers brings its own copy
// of the policy, and a second policy in the page would hold beside the window's.
std::string without_policy_meta(std::string_view page) {
  std::string html(page);
  std::size_t from = 0;
  for (;;) {
    const std::size_t name = find_ignoring_case(html, "content-security-policy", from);
    if (name == std::string::npos) return html;
    const std::size_t start = html.rfind('<', name);
    const std::size_t close = html.find('>', name);
    if (start == std::string::npos || close == std::string::npos) return html;
    const std::string_view tag = std::string_view(html).substr(start, close + 1 - start);
    if (find_ignoring_case(tag, "<meta") == 0 && find_ignoring_case(tag, "http-equiv") != std::string_view::npos) {
      html.erase(start, close + 1 - start);
      from = start;
    } else {
      from = name + 1;
    }
  }
}

}  // namespace

std::string with_policy_meta(std::string_view page, std::string_view policy) {
  const std::string cleaned = without_policy_meta(page);
  const std::string_view html = cleaned;
  std::size_t at = after_tag(html, "<meta charset");
  if (at == std::string_view::npos) at = after_tag(html, "<head");
  if (at == std::string_view::npos) at = 0;
  std::string out(html.substr(0, at));
  out += R"(<meta http-equiv="Content-Security-Policy" content=")";
  out += attribute_escaped(policy);
  out += "\">";
  out += html.substr(at);
  return out;
}

}  // namespace parlune::config
