#pragma once

#include <string>
#include <string_view>

namespace parlune::links {

// What parsing a text as an absolute URL (no base) gave.
struct UrlParse {
  enum class Outcome {
    parsed,          // `scheme` and `href` are set
    special_scheme,  // http, https, ws, wss, ftp or file: only `scheme` is set (not parsed further)
    failure,         // not an absolute URL
  };
  Outcome outcome = Outcome::failure;
  std::string scheme;  // lower case
  std::string href;    // the URL's serialized form
};

// The WHATWG URL parser without a base, for URLs of non-special schemes; `input` is UTF-8
// (invalid sequences read as U+FFFD, as a UTF-8 decoder does).
UrlParse parse_absolute_url(std::string_view input);

}  // namespace parlune::links
