/*
 * Writes a link scheme's keys below HKCU\Software\Classes. The scheme is checked first. Then the
 * scheme key gets its description and the empty "URL Protocol" value, and DefaultIcon and
 * shell\open\command each get a default value. The first write that fails stops the chain with its
 * error.
 */
#include <string>

#include "platform/win/scheme_key.h"
#include "platform/win/registry_key.h"
#include "platform/win/text.h"

namespace parlune::platform::win {

namespace {

// RFC 3986: a letter, then letters, digits, "+", "-" and ".". Anything else could name another key.
bool is_valid_scheme(std::string_view scheme) {
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (scheme.empty() || !is_letter(scheme.front())) return false;
  for (const char c : scheme)
    if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  return true;
}

Result<> write_default_value(const std::wstring& subkey, const std::wstring& value) {
  // A fresh key is opened for each subkey and closed on return; create also makes missing parents
  // such as shell and open.
  auto key = RegistryKey::create(subkey);
  if (!key.ok()) return key.error();
  return key.value().set_text(L"", value);
}

}  // namespace

Result<> register_link_scheme(std::string_view scheme, std::string_view identifier,
                              const std::filesystem::path& executable) {
  if (!is_valid_scheme(scheme)) return Error{"not a link scheme: \"" + std::string(scheme) + "\""};
  const std::wstring root = L"Software\\Classes\\" + widen(scheme);
  const std::wstring& exe = executable.native();

  auto key = RegistryKey::create(root);
  if (!key.ok()) return key.error();
  // The identifier "Demo" gives "URL:Demo protocol".
  if (auto written = key.value().set_text(L"", L"URL:" + widen(identifier) + L" protocol"); !written.ok()) return written;
  if (auto written = key.value().set_text(L"URL Protocol", L""); !written.ok()) return written;
  if (auto written = write_default_value(root + L"\\DefaultIcon", exe + L",0"); !written.ok()) return written;
  // The quotes keep an executable path or a link that holds blanks as one argument each.
  return write_default_value(root + L"\\shell\\open\\command", L"\"" + exe + L"\" \"%1\"");
}

}  // namespace parlune::platform::win
