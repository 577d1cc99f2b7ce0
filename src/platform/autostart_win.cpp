/*
 * Windows side of autostart: the entry is a text value, named after it, under the Run key, holding
 * the quoted executable followed by each quoted argument.
 */
#include "platform/autostart.h"
#include "platform/win/registry_key.h"
#include "platform/win/text.h"

namespace parlune::platform {

namespace {

constexpr std::wstring_view kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

Result<> enable_autostart(std::string_view name, const std::filesystem::path& executable,
                        std::span<const std::string> arguments) {
  // Only the executable is wrapped in quotes here, so a path with spaces stays one word; each
  // argument is widened and then quoted by quote_argument.
  std::wstring command = L"\"" + executable.native() + L"\"";
  for (const std::string& argument : arguments) command += L" " + win::quote_argument(win::widen(argument));
  auto key = win::RegistryKey::create(kRunKey);
  if (!key.ok()) return std::move(key).error();
  return key.value().set_text(win::widen(name), command);
}

Result<> disable_autostart(std::string_view name) {
  auto key = win::RegistryKey::open(kRunKey, KEY_SET_VALUE);
  if (!key.ok()) return key.error();
  if (!key.value()) return {};  // no Run key, so no entry either
  return key.value()->delete_value(win::widen(name));
}

Result<bool> autostart_enabled(std::string_view name) {
  auto key = win::RegistryKey::open(kRunKey, KEY_QUERY_VALUE);
  if (!key.ok()) return key.error();
  // A Run key that is absent means not enabled rather than an error; only a failure to open the
  // key is reported.
  return key.value() && key.value()->has_value(win::widen(name));
}

}  // namespace parlune::platform
