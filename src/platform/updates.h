#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result/result.h"

namespace parlune::platform {

// The operating system's name in update addresses and manifest platform keys: "linux", "windows".
std::string_view update_target();

// The processor architecture in the same places.
constexpr std::string_view update_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "i686";
#elif defined(__arm__) || defined(_M_ARM)
  return "armv7";
#else
#error "no update architecture name for this processor"
#endif
}

// Where a package is written while it downloads: a folder from which installing it needs no copy.
std::filesystem::path package_staging_folder(const std::filesystem::path& program);

// A package being downloaded is named ".update-" and six letters or digits (QTemporaryFile's
// "XXXXXX"); nothing else the program writes, and nothing a person names, looks like it.
inline constexpr std::string_view kPartialPackagePrefix = ".update-";

// Removes the partial downloads a killed or crashed run left in the staging folder: only plain
// files with the program's own temporary names; anything else, links included, stays.
void remove_partial_packages(const std::filesystem::path& staging_folder);

// Installs a verified package in place of `program` with the configured install mode; on any
// failure the installed program stays as it was. The package file is used up on success.
Result<> install_package(const std::filesystem::path& package, const std::filesystem::path& program,
                         std::string_view install_mode);

}  // namespace parlune::platform
