/*
 * Writes the registry keys that open links of a scheme with the executable. The scheme's key gets
 * a "URL:" description and an empty "URL Protocol" value. A DefaultIcon subkey points at the
 * executable's first icon. A shell\open\command subkey runs the executable with the link as its
 * quoted argument. The scheme is checked first, because it becomes part of a registry path.
 */
#include <string>

#include "platform/link_scheme.h"
#include "platform/win/registry_key.h"
#include "platform/win/text.h"

namespace parlune::platform {

namespace {

// RFC 3986: a letter, then letters, digits, "+", "-" and ".". Anything else could name another key.
bool is_valid_scheme(std::string_view scheme) {
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // "a1" passes; "1a" and an empty scheme fail.
  if (scheme.empty() || !is_letter(scheme.front())) return false;
  for (const char c : scheme)
    if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  return true;
}

Status write_default_value(const std::wstring& subkey, const std::wstring& value) {
  auto key = win::RegistryKey::create(subkey);
  if (!key.ok()) return key.error();
  return key.value().set_text(L"", value);
}

}  // namespace

Status register_link_scheme(std::string_view scheme, std::string_view identifier,
                            const std::filesystem::path& executable) {
  if (!is_valid_scheme(scheme)) return PlatformError{"not a link scheme: \"" + std::string(scheme) + "\""};
  const std::wstring root = L"Software\\Classes\\" + win::widen(scheme);
  const std::wstring& exe = executable.native();

  auto key = win::RegistryKey::create(root);
  if (!key.ok()) return key.error();
  // A non-empty Status is a failure; the writes stop at the first one and leave earlier values in
  // place.
  if (auto failed = key.value().set_text(L"", L"URL:" + win::widen(identifier) + L" protocol")) return failed;
  if (auto failed = key.value().set_text(L"URL Protocol", L"")) return failed;
  if (auto failed = write_default_value(root + L"\\DefaultIcon", exe + L",0")) return failed;
  // The shell replaces %1 with the link. The quotes keep a path or link with spaces as one
  // argument.
  return write_default_value(root + L"\\shell\\open\\command", L"\"" + exe + L"\" \"%1\"");
}

}  // namespace parlune::platform
