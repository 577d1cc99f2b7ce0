/*
 * Parses text as an absolute URL of a non-special scheme and writes it back in canonical form.
 * prepare turns the UTF-8 input into cleaned code points. parse_absolute_url walks them through a
 * state machine that fills a Url, stepping p back where a later state must re-read characters, and
 * serialize turns that Url into href. Hosts go through parse_host, which hands bracketed IPv6 to
 * parse_ipv6 and serialize_ipv6. in_set chooses how each part is percent-encoded.
 */
#include "services/links/url_parser.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "text/utf8.h"

namespace parlune::links {
namespace {

using Text = std::u32string;
// Lies above every Unicode code point, so the end-of-input marker cannot match a decoded
// character.
constexpr char32_t kEof = 0xFFFFFFFF;

using text::append_utf8;
using text::decode_utf8;

bool is_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char32_t to_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
unsigned hex_value(char32_t c) {
  return is_digit(c) ? c - '0' : to_lower(c) - 'a' + 10;
}

// The percent-encode sets, each a superset of the one before it.
enum class EncodeSet { c0_control, fragment, query, path, userinfo };

bool in_set(char32_t c, EncodeSet set) {
  // Controls, DEL and everything outside printable ASCII are encoded in every set.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::path:
      return in_set(c, EncodeSet::query) || c == '?' || c == '`' || c == '{' || c == '}';
    case EncodeSet::userinfo:
      return in_set(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return true;
}

void percent_encode(char32_t c, EncodeSet set, std::string& out) {
  if (!in_set(c, set)) return append_utf8(c, out);
  std::string bytes;
  append_utf8(c, bytes);
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Each UTF-8 byte of the character becomes %XX in upper case: U+00E9 is the bytes C3 A9 and
  // becomes "%C3%A9", and a space in the path set becomes "%20".
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
}

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

using Ipv6 = std::array<std::uint16_t, 8>;

std::optional<Ipv6> parse_ipv6(const Text& in) {
  Ipv6 address{};
  int piece = 0;
  std::optional<int> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < in.size() ? in[i] : kEof; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != kEof) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits make a piece; a fifth is left unread and then fails below, since it
    // is neither ':' nor the end.
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
      ++p;
      ++length;
    }
    // A '.' after digits means an embedded IPv4 address, so p steps back to re-read those digits
    // as decimal; it needs two free pieces, hence piece may be at most 6.
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != kEof) {
        std::optional<unsigned> part;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return std::nullopt;
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          const unsigned number = at(p) - '0';
          // No leading zeros: "01" fails, while "0" alone is fine.
          if (!part) part = number;
          else if (*part == 0) return std::nullopt;
          else part = *part * 10 + number;
          if (*part > 255) return std::nullopt;
          ++p;
        }
        // Two IPv4 numbers share one piece, so 1 then 2 give 0x0102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == kEof) return std::nullopt;
    } else if (at(p) != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // swaps counts the pieces read after the "::"; they move, last first, to the end of the array,
    // and the zeros they leave behind fill the gap.
    int swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6& address) {
  // The first longest run of two or more zero pieces is written as "::".
  int compress = -1;
  // best starts at 1, so a single zero piece is never compressed, and the strict > keeps the first
  // of equal runs: 1:0:0:2:0:0:0:3 compresses the run of three and gives "1:0:0:2::3".
  int best = 1;
  for (int i = 0; i < 8;) {
    int run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run == 0 ? 1 : run;
  }
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  bool ignore_zero = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string digits;
    // Lower-case hex without leading zeros; a zero piece still writes "0".
    for (unsigned v = address[i]; v != 0 || digits.empty(); v >>= 4) digits.insert(digits.begin(), kHex[v & 0xF]);
    out += digits;
    if (i != 7) out += ':';
  }
  return out;
}

// The host parser for a URL that is not special: an IPv6 address in brackets or an opaque host.
std::optional<std::string> parse_host(const Text& in) {
  if (!in.empty() && in.front() == '[') {
    if (in.size() < 2 || in.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(in.substr(1, in.size() - 2));
    if (!address) return std::nullopt;
    return "[" + serialize_ipv6(*address) + "]";
  }
  // Not bracketed, so the host is opaque; empty input gives an empty host, which
  // parse_absolute_url accepts when no port follows.
  std::string out;
  for (const char32_t c : in) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
    percent_encode(c, EncodeSet::c0_control, out);
  }
  return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != to_lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Segments are compared after encoding, which passes '%' through unchanged, so "%2E" in the input
// still counts as a dot.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// A set host, even an empty one, means an authority and "//"; a set but empty query or fragment
// likewise keeps its "?" or "#". When has_opaque_path is true, opaque_path is used instead of
// path.
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<unsigned> port;
  bool has_opaque_path = false;
  std::string opaque_path;
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

std::string serialize(const Url& url) {
  std::string out = url.scheme + ':';
  if (url.host) {
    out += "//";
    // Userinfo and '@' are written only when username or password is non-empty; an empty username
    // with password "p" still writes ":p@".
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ':' + url.password;
      out += '@';
    }
    out += *url.host;
    if (url.port) out += ':' + std::to_string(*url.port);
  }
  if (url.has_opaque_path) {
    out += url.opaque_path;
  } else {
    // Keeps "scheme:/.//x" from reading back as an authority.
    if (!url.host && url.path.size() > 1 && url.path.front().empty()) out += "/.";
    for (const std::string& segment : url.path) out += '/' + segment;
  }
  if (url.query) out += '?' + *url.query;
  if (url.fragment) out += '#' + *url.fragment;
  return out;
}

bool is_c0_or_space(char32_t c) { return c <= 0x20; }
bool is_tab_or_newline(char32_t c) { return c == 0x09 || c == 0x0A || c == 0x0D; }

// Trims C0 controls and spaces from both ends and drops every tab and newline inside, so " a\tb\n"
// becomes "ab".
Text prepare(std::string_view raw) {
  Text in = decode_utf8(raw);
  std::size_t begin = 0;
  std::size_t end = in.size();
  while (begin < end && is_c0_or_space(in[begin])) ++begin;
  while (end > begin && is_c0_or_space(in[end - 1])) --end;
  Text out;
  for (std::size_t i = begin; i < end; ++i) {
    if (!is_tab_or_newline(in[i])) out += in[i];
  }
  return out;
}

enum class State {
  scheme_start,
  scheme,
  path_or_authority,
  authority,
  host,
  port,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

UrlParse failed() { return {}; }

}  // namespace

UrlParse parse_absolute_url(std::string_view input) {
  const Text in = prepare(input);
  const auto n = static_cast<std::ptrdiff_t>(in.size());
  Url url;
  State state = State::scheme_start;
  Text buffer;
  std::string segment;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  // Opens an empty query or fragment on '?' or '#', so "foo:x?" keeps its "?"; returns false for
  // any other character.
  const auto enters_query_or_fragment = [&](char32_t c) {
    if (c == '?') {
      url.query.emplace();
      state = State::query;
    } else if (c == '#') {
      url.fragment.emplace();
      state = State::fragment;
    } else {
      return false;
    }
    return true;
  };
  // Walks one past the end: each state sees the end of input once as kEof.
  for (std::ptrdiff_t p = 0;; ++p) {
    const char32_t c = p < n ? in[static_cast<std::size_t>(p)] : kEof;
    const auto next_is = [&](char32_t x) { return p + 1 < n && in[static_cast<std::size_t>(p + 1)] == x; };
    const bool ends_authority = c == kEof || c == '/' || c == '?' || c == '#';
    switch (state) {
      case State::scheme_start:
        // Without a base URL, input without a scheme is no URL.
        if (!is_alpha(c)) return failed();
        buffer += to_lower(c);
        state = State::scheme;
        break;
      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += to_lower(c);
          break;
        }
        if (c != ':') return failed();
        for (const char32_t s : buffer) url.scheme += static_cast<char>(s);
        buffer.clear();
        if (is_special(url.scheme)) return {UrlParse::Outcome::special_scheme, url.scheme, {}};
        // A '/' after the colon is consumed here, and a second '/' then makes an authority.
        // Without that first '/', the rest is an opaque path, as in "mailto:a@b".
        if (next_is('/')) {
          state = State::path_or_authority;
          ++p;
        } else {
          url.has_opaque_path = true;
          state = State::opaque_path;
        }
        break;
      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;
      case State::authority:
        if (c == '@') {
          // A later '@' makes the earlier one part of the userinfo, written as %40.
          if (at_sign_seen) buffer.insert(0, U"%40");
          at_sign_seen = true;
          for (const char32_t cp : buffer) {
            // Only the first ':' across all userinfo parts splits username from password; later
            // ones are encoded.
            if (cp == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode(cp, EncodeSet::userinfo, password_token_seen ? url.password : url.username);
          }
          buffer.clear();
        } else if (ends_authority) {
          if (at_sign_seen && buffer.empty()) return failed();
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer += c;
        }
        break;
      case State::host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return failed();
          url.host = parse_host(buffer);
          if (!url.host) return failed();
          buffer.clear();
          state = State::port;
        } else if (ends_authority) {
          --p;
          url.host = parse_host(buffer);
          if (!url.host) return failed();
          buffer.clear();
          state = State::path_start;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += c;
        }
        break;
      case State::port:
        if (is_digit(c)) {
          buffer += c;
        } else if (ends_authority) {
          if (!buffer.empty()) {
            unsigned port = 0;
            for (const char32_t d : buffer) {
              port = port * 10 + (d - '0');
              // Checked after every digit, so a long digit string fails before the unsigned value
              // can overflow.
              if (port > 65535) return failed();
            }
            url.port = port;
            buffer.clear();
          }
          state = State::path_start;
          --p;
        } else {
          return failed();
        }
        break;
      case State::path_start:
        // Coming from the host or port, the character here is '/', '?', '#' or the end; a '/' is
        // taken as the path's first separator.
        if (!enters_query_or_fragment(c) && c != kEof) {
          state = State::path;
          if (c != '/') --p;
        }
        break;
      case State::path:
        if (c == kEof || c == '/' || c == '?' || c == '#') {
          // ".." drops the last segment. At the end of the path, "." or ".." leaves an empty last
          // segment so the output keeps a trailing slash: "foo:/a/b/.." gives path ["a", ""] and
          // "foo:/a/".
          if (is_double_dot(segment)) {
            if (!url.path.empty()) url.path.pop_back();
            if (c != '/') url.path.emplace_back();
          } else if (is_single_dot(segment)) {
            if (c != '/') url.path.emplace_back();
          } else {
            url.path.push_back(segment);
          }
          segment.clear();
          enters_query_or_fragment(c);
        } else {
          percent_encode(c, EncodeSet::path, segment);
        }
        break;
      case State::opaque_path:
        if (!enters_query_or_fragment(c) && c != kEof) percent_encode(c, EncodeSet::c0_control, url.opaque_path);
        break;
      case State::query:
        if (c == '#') {
          url.fragment.emplace();
          state = State::fragment;
        } else if (c != kEof) {
          percent_encode(c, EncodeSet::query, *url.query);
        }
        break;
      case State::fragment:
        if (c != kEof) percent_encode(c, EncodeSet::fragment, *url.fragment);
        break;
    }
    // Stops after the step that saw the end, unless that step moved p back so the next state
    // re-reads it.
    if (p >= n) break;
  }
  return {UrlParse::Outcome::parsed, url.scheme, serialize(url)};
}

}  // namespace parlune::links
