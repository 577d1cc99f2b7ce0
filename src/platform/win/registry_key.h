#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "result/result.h"

namespace parlune::platform::win {

// An open key of the current user's registry, closed when it goes.
class RegistryKey {
 public:
  // Creates the key with its missing parents, or opens it, for reading and writing.
  static Result<RegistryKey> create(std::wstring_view subkey);
  // Opens an existing key; none when it is not there.
  static Result<std::optional<RegistryKey>> open(std::wstring_view subkey, REGSAM access);

  RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegistryKey& operator=(RegistryKey&&) = delete;
  RegistryKey(const RegistryKey&) = delete;
  ~RegistryKey();

  // A REG_SZ value; an empty name is the key's default value.
  Result<> set_text(std::wstring_view name, std::wstring_view value);
  bool has_value(std::wstring_view name) const;
  // Deleting a value that is not there succeeds.
  Result<> delete_value(std::wstring_view name);

 private:
  explicit RegistryKey(HKEY key) : key_(key) {}
  HKEY key_;
};

}  // namespace parlune::platform::win
