#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/perfect_hash.h"

namespace parlune::tools {

struct WebFile {
  std::string path;  // web path, "/assets/index-abc.js"
  std::string bytes;
};

struct BuiltEntry {
  std::string path;
  std::string compressed;
  std::size_t raw_size = 0;
};

struct BuiltPage {
  std::string path;
  std::vector<std::string> scripts;
  std::vector<std::string> styles;
};

// The table in memory, entries in their slots; the source writer turns it into C++.
struct BuiltTable {
  config::SipKey key;
  std::vector<config::Displacement> displacements;
  std::vector<BuiltEntry> entries;  // in their slots
  std::vector<std::string> shell_script_hashes;
  std::vector<BuiltPage> pages;
};

struct BuildError {
  std::string message;
};

// Every regular file below root, keyed by its web path, in byte order of the paths.
std::variant<std::vector<WebFile>, BuildError> read_web_files(const std::filesystem::path& root);

// "'sha256-<base64>'", a policy source for content with exactly these bytes.
std::string sha256_source(std::string_view content);

// Hashes of the inline scripts (those without src) and inline styles of an HTML page.
BuiltPage inline_hashes(std::string path, std::string_view html);

// Compresses every file and places it in its perfect-hash slot; the web build must hold
// "/index.html", the page every unknown path falls back to.
std::variant<BuiltTable, BuildError> build_table(std::vector<WebFile> files,
                                                 std::vector<std::string> shell_script_hashes);

}  // namespace parlune::tools
