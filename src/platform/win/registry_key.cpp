/*
 * Wraps one HKEY under HKEY_CURRENT_USER, made only by the static create and open. Each status
 * other than success becomes an Error through system_error, with a text built by describe. The
 * destructor closes the handle unless a move has taken it.
 */
#include "platform/win/registry_key.h"

#include "platform/win/text.h"

namespace parlune::platform::win {

namespace {

// Gives, for example, creating HKCU\Software\Classes\demo for the message of system_error.
std::string describe(std::string_view action, std::wstring_view what) { return std::string(action) + narrow(what); }

}  // namespace

Result<RegistryKey> RegistryKey::create(std::wstring_view subkey) {
  HKEY key = nullptr;
  // The name is copied into a wstring because the registry calls need a NUL-terminated name, and a
  // string_view need not end in one.
  const std::wstring name(subkey);
  const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return system_error(describe("creating HKCU\\", subkey), static_cast<unsigned long>(status));
  return RegistryKey(key);
}

Result<std::optional<RegistryKey>> RegistryKey::open(std::wstring_view subkey, REGSAM access) {
  HKEY key = nullptr;
  const std::wstring name(subkey);
  const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, access, &key);
  // A missing key is an empty optional, not an error; any other failure is an error.
  if (status == ERROR_FILE_NOT_FOUND) return std::optional<RegistryKey>();
  if (status != ERROR_SUCCESS) return system_error(describe("opening HKCU\\", subkey), static_cast<unsigned long>(status));
  return std::optional<RegistryKey>(RegistryKey(key));
}

RegistryKey::~RegistryKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

Result<> RegistryKey::set_text(std::wstring_view name, std::wstring_view value) {
  const std::wstring value_name(name);
  const std::wstring data(value);
  // The size counts the terminating NUL: "abc" is (3 + 1) * 2 = 8 bytes.
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  const LSTATUS status = RegSetValueExW(key_, value_name.empty() ? nullptr : value_name.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  if (status != ERROR_SUCCESS)
    return system_error(describe("writing the value ", name.empty() ? L"(default)" : name), static_cast<unsigned long>(status));
  return {};
}

bool RegistryKey::has_value(std::wstring_view name) const {
  const std::wstring value_name(name);
  return RegQueryValueExW(key_, value_name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

Result<> RegistryKey::delete_value(std::wstring_view name) {
  const std::wstring value_name(name);
  const LSTATUS status = RegDeleteValueW(key_, value_name.c_str());
  // A value that is already gone counts as deleted, so deleting twice succeeds.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    return system_error(describe("deleting the value ", name), static_cast<unsigned long>(status));
  return {};
}

}  // namespace parlune::platform::win
