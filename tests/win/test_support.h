#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ChildResult {
  DWORD exit_code = 0;
  std::string output;  // standard output and standard error together
};

// Runs win_child.exe (built beside the tests) with arguments in working_folder (ours when empty).
ChildResult run_child(const std::vector<std::wstring>& arguments, const std::wstring& working_folder = L"");
std::filesystem::path test_executable_folder();

// A fresh folder below the temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::wstring& name_part = L"parlune-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or with no value, unsets) an environment variable of this process until it goes.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, std::optional<std::wstring> value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> previous_;
};

std::string read_file(const std::filesystem::path& path);

// Makes link a symbolic link to target the one way wine 8 has: a Unix link, which it shows as a
// reparse point when it leads to a folder (its CreateSymbolicLinkW makes nothing, and it cannot make
// junctions). False if not made.
bool make_link(const std::filesystem::path& target, const std::filesystem::path& link);
std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder);

// A value of the current user's registry; none when the key or value is missing or not REG_SZ.
std::optional<std::wstring> registry_text(const std::wstring& subkey, const wchar_t* name);
bool registry_key_exists(const std::wstring& subkey);

