/*
 * Turns a verbatim Windows path back into its ordinary form only when that form names the same
 * file. plain_path strips the prefix, then has_plain_names checks each backslash-separated name
 * through is_plain_name and is_device_name. Any refusal, or a result that is too long, hands back
 * the input unchanged. Paths without either verbatim prefix are never rewritten.
 */
#include "platform/win/plain_path.h"

#include <array>
#include <cwctype>

namespace parlune::platform::win {

namespace {

constexpr std::wstring_view kVerbatim = L"\\\\?\\";
constexpr std::wstring_view kVerbatimUnc = L"\\\\?\\UNC\\";
// A result of 260 characters or more is refused, since the terminating NUL must also fit.
constexpr std::size_t kMaxPath = 260;  // MAX_PATH, with its terminating NUL

bool is_drive_root(std::wstring_view path) {
  return path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
}

bool equals_ignoring_case(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// Names that the ordinary form maps to devices, also with an extension ("nul.txt").
bool is_device_name(std::wstring_view name) {
  // Only the part before the first dot counts, so "nul.txt" and "NUL.tar.gz" both test as NUL.
  const std::wstring_view stem = name.substr(0, name.find(L'.'));
  static constexpr std::array<std::wstring_view, 4> kPlain{L"CON", L"PRN", L"AUX", L"NUL"};
  for (const auto device : kPlain)
    if (equals_ignoring_case(stem, device)) return true;
  // This covers COM1 to COM9 and LPT1 to LPT9, while "COM0" and "COM10" pass as names.
  if (stem.size() == 4 && stem[3] >= L'1' && stem[3] <= L'9')
    return equals_ignoring_case(stem.substr(0, 3), L"COM") || equals_ignoring_case(stem.substr(0, 3), L"LPT");
  return false;
}

bool is_plain_name(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  for (const wchar_t c : name)
    if (c < 32 || std::wstring_view(L"<>:\"/|?*").find(c) != std::wstring_view::npos) return false;
  return !is_device_name(name);
}

// Every name after the first `skip` characters is one the ordinary form keeps as it is.
bool has_plain_names(std::wstring_view path, std::size_t skip) {
  std::wstring_view rest = path.substr(skip);
  while (!rest.empty()) {
    // A doubled backslash gives an empty name before another separator, which is_plain_name
    // refuses, so C:\a\\b stays verbatim.
    const std::size_t end = rest.find(L'\\');
    const std::wstring_view name = rest.substr(0, end);
    // A trailing backslash leaves an empty last name, which is fine.
    if (!(name.empty() && end == std::wstring_view::npos) && !is_plain_name(name)) return false;
    if (end == std::wstring_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace

std::wstring plain_path(std::wstring_view path) {
  std::wstring plain;
  std::size_t names_start = 0;
  if (path.substr(0, kVerbatimUnc.size()) == kVerbatimUnc) {
    plain = L"\\\\" + std::wstring(path.substr(kVerbatimUnc.size()));
    // This skips the two leading backslashes of \\server\share\x so that server, share and x are
    // each checked as names.
    names_start = 2;
  } else if (path.substr(0, kVerbatim.size()) == kVerbatim && is_drive_root(path.substr(kVerbatim.size()))) {
    plain = std::wstring(path.substr(kVerbatim.size()));
    names_start = 3;
  } else {
    return std::wstring(path);
  }
  if (plain.size() >= kMaxPath || !has_plain_names(plain, names_start)) return std::wstring(path);
  return plain;
}

}  // namespace parlune::platform::win
