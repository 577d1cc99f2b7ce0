/*
 * Maps a path's extension to a content type by scanning a fixed list, where the first suffix that
 * matches wins, with application/octet-stream for anything else.
 */
#include "config/content_type.h"

#include <array>
#include <utility>

namespace parlune::config {

std::string_view content_type_for(std::string_view path) {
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
  for (const auto& [ext, type] : kTypes) {
    // Plain suffix test, so "/x.woff2" matches only ".woff2" and a path with no listed extension
    // falls through.
    if (path.ends_with(ext)) return type;
  }
  return "application/octet-stream";
}

}  // namespace parlune::config
