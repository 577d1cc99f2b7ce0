/*
 * Maps a request URL path to table keys and a page policy. lookup_path normalises the path,
 * candidate_keys expands it into four keys ending with the main page, and serve_request in the
 * header walks those keys in order, decoding the first entry that both exists and decodes.
 * page_policy then adds the page's hashes to the configured policy, only for .html keys.
 */
#include "config/asset_request.h"

namespace parlune::config {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a non-hex character; percent_decode relies on it to leave the escape as written.
  return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // i + 2 < size makes sure both digit positions exist; "%4" at the end of the text therefore
    // stays literal.
    const int hi = in[i] == '%' && i + 2 < in.size() ? hex_value(in[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_value(in[i + 2]) : -1;
    if (lo < 0) {
      out.push_back(in[i]);
      continue;
    }
    // Example: "a%41b" gives hi 4, lo 1, pushes byte 0x41 ('A') and skips the two digits, yielding
    // "aAb".
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

}  // namespace

std::string lookup_path(std::string_view url_path) {
  // Trimmed before decoding, so an escaped "%2F" at the end survives as a trailing slash.
  if (url_path.ends_with('/')) url_path.remove_suffix(1);
  std::string path = percent_decode(url_path);
  // "/" and "" both end up here and then get the leading slash, giving "/index.html".
  if (path.empty()) path = "index.html";
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  return path;
}

std::array<std::string, 4> candidate_keys(std::string_view lookup) {
  const std::string base(lookup);
  // Example: "/rooms" yields "/rooms", "/rooms.html", "/rooms/index.html", "/index.html".
  return {base, base + ".html", base + "/index.html", "/index.html"};
}

std::optional<std::string> page_policy(const AssetTable& table, const ContentSecurityPolicy& policy,
                                       std::string_view path) {
  // Matches on the key actually served, so the "/index.html" fallback also gets a page policy.
  if (!path.ends_with(".html")) return std::nullopt;
  return render_policy(with_hashes(policy, table.page_hashes(path)));
}

}  // namespace parlune::config
