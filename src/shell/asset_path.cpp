/*
 * Maps a request path to a relative asset path and picks a content type for it. The path is
 * percent-decoded first, then split on '/' and rebuilt without empty and "." segments. Because the
 * ".." check runs on decoded text, "%2e%2e" is refused just like "..".
 */
#include "shell/asset_path.h"

#include <array>
#include <utility>

namespace parlune::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // in[i+1] and in[i+2] must both exist: "%41" (i = 0, size 3) passes, while a trailing "%4"
    // fails the whole path.
    if (i + 2 >= in.size()) return std::nullopt;
    const int hi = hex_value(in[i + 1]);
    const int lo = hex_value(in[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Two hex digits make one byte, so "%41" gives 4*16+1 = 65.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::string> normalize_asset_path(std::string_view url_path) {
  const auto decoded = percent_decode(url_path);
  if (!decoded) return std::nullopt;
  std::string out;
  std::size_t start = 0;
  const std::string& p = *decoded;
  // "<=" lets the text after the last '/' be visited; for "a/" the final pass sees an empty
  // segment at start == size.
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string_view segment(p.data() + start, end - start);
    // Any ".." is refused rather than resolved, so no path can climb out of the root, even after
    // going down.
    if (segment == "..") return std::nullopt;
    if (segment.find('\0') != std::string_view::npos || segment.find('\\') != std::string_view::npos) {
      return std::nullopt;
    }
    if (!segment.empty() && segment != ".") {
      if (!out.empty()) out.push_back('/');
      out.append(segment);
    }
    start = end + 1;
  }
  // "/" gives "index.html" and "/docs/" gives "docs/index.html"; "/docs" stays "docs".
  if (out.empty() || p.ends_with('/')) out += out.empty() ? "index.html" : "/index.html";
  return out;
}

std::string_view content_type_for(std::string_view asset_path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain"},
  }};
  // Matched by suffix in table order; a path with no listed extension gets the generic byte-stream
  // type.
  for (const auto& [ext, type] : kTypes) {
    if (asset_path.ends_with(ext)) return type;
  }
  return "application/octet-stream";
}

}  // namespace parlune::shell
