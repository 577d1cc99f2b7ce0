/*
 * Turns a web folder into a table: read_web_files collects each regular file under a "/"-rooted
 * path, and build_table sorts the files, builds a perfect hash over the paths, and stores each
 * Brotli-compressed file at the slot the hash gives it. For each .html file it also records
 * SHA-256 source expressions of the inline script and style contents. Failures come back as
 * BuildError values rather than exceptions.
 */
#include "tools/asset_table/table_builder.h"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "config/ascii_search.h"
#include "tools/asset_table/perfect_hash_builder.h"

namespace parlune::tools {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() catches a read failure that happens after the file opened.
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Best compression with the largest window: the build pays once, every start reads less.
std::string brotli_compress(std::string_view raw) {
  // The buffer is the encoder's worst case for this input, and never under 64 bytes.
  std::string out(std::max<std::size_t>(BrotliEncoderMaxCompressedSize(raw.size()), 64), '\0');
  // On input the capacity; on output the bytes actually written.
  std::size_t size = out.size();
  const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, raw.size(),
                                        reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  // An empty string stands for failure, and build_table reports it as such.
  if (!ok) return {};
  out.resize(size);
  return out;
}

// Contents of each <tag ...>...</tag> element; with skip_with_src, elements that load a file
// instead are left out.
std::vector<std::string_view> inline_contents(std::string_view html, std::string_view tag, bool skip_with_src) {
  const std::string open = "<" + std::string(tag);
  const std::string close = "</" + std::string(tag);
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  // Case-insensitive, so "<SCRIPT" counts; e.g. "<script>a()</script>" gives open at 0, tag_end 7,
  // content "a()".
  while ((pos = config::find_ignoring_case(html, open, pos)) != std::string_view::npos) {
    const std::size_t name_end = pos + open.size();
    // The character after the name tells a real tag from a longer name.
    const char next = name_end < html.size() ? html[name_end] : '\0';
    const std::size_t tag_end = html.find('>', name_end);
    if (tag_end == std::string_view::npos) break;
    // pos moves past '>' before the check below, so a skipped tag is not found again.
    pos = tag_end + 1;
    if (next != '>' && !std::isspace(static_cast<unsigned char>(next))) continue;  // <scripts>, <styled>
    // A tag without its closing tag ends the scan.
    const std::size_t end = config::find_ignoring_case(html, close, pos);
    if (end == std::string_view::npos) break;
    const std::string_view attributes = html.substr(name_end, tag_end - name_end);
    // "src=" anywhere in the attributes marks a script that loads a file, e.g. <script
    // src="a.js">.
    if (!(skip_with_src && config::find_ignoring_case(attributes, "src=") != std::string_view::npos)) {
      out.push_back(html.substr(pos, end - pos));
    }
    // The next search starts at the closing tag.
    pos = end;
  }
  return out;
}

void sort_by_path(std::vector<WebFile>& files) {
  // Plain byte-wise string order.
  std::sort(files.begin(), files.end(), [](const WebFile& a, const WebFile& b) { return a.path < b.path; });
}

}  // namespace

std::variant<std::vector<WebFile>, BuildError> read_web_files(const fs::path& root) {
  std::error_code ec;
  std::vector<WebFile> files;
  fs::recursive_directory_iterator it(root, ec), end;
  if (ec) return BuildError{"cannot read " + root.string() + ": " + ec.message()};
  for (; it != end; it.increment(ec)) {
    if (ec) return BuildError{"cannot read " + root.string() + ": " + ec.message()};
    // Entries other than regular files, and those whose type cannot be read, are skipped.
    if (!it->is_regular_file(ec) || ec) continue;
    auto bytes = read_file(it->path());
    if (!bytes) return BuildError{"cannot read " + it->path().string()};
    // The path is relative, with forward slashes and a leading "/": root/css/a.css becomes
    // "/css/a.css".
    files.push_back({.path = "/" + it->path().lexically_relative(root).generic_string(), .bytes = std::move(*bytes)});
  }
  sort_by_path(files);
  return files;
}

std::string sha256_source(std::string_view content) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(content.data()), content.size());
  // The size includes the terminator that sodium_bin2base64 writes.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  // Quoted, in the form a content security policy takes.
  return "'sha256-" + std::string(b64) + "'";
}

BuiltPage inline_hashes(std::string path, std::string_view html) {
  BuiltPage page{.path = std::move(path), .scripts = {}, .styles = {}};
  // Only scripts without src are hashed; every style element is kept.
  for (const auto script : inline_contents(html, "script", true)) page.scripts.push_back(sha256_source(script));
  for (const auto style : inline_contents(html, "style", false)) page.styles.push_back(sha256_source(style));
  return page;
}

std::variant<BuiltTable, BuildError> build_table(std::vector<WebFile> files,
                                                 std::vector<std::string> shell_script_hashes) {
  // The output follows from the paths and bytes alone, not from the order they came in.
  sort_by_path(files);
  std::vector<std::string> keys;
  for (const auto& f : files) keys.push_back(f.path);
  // The web build must have index.html at its root.
  if (std::find(keys.begin(), keys.end(), "/index.html") == keys.end()) {
    return BuildError{"the web build has no index.html"};
  }
  const auto phf = build_perfect_hash(keys);
  if (!phf) return BuildError{"no perfect hash found for the web files (duplicate paths?)"};

  BuiltTable table{.key = phf->key,
                   .displacements = phf->displacements,
                   .entries = std::vector<BuiltEntry>(files.size()),
                   .shell_script_hashes = std::move(shell_script_hashes),
                   .pages = {}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string compressed = brotli_compress(files[i].bytes);
    if (compressed.empty()) return BuildError{"cannot compress " + files[i].path};
    // Entries are stored in slot order, while pages follow path order.
    table.entries[phf->slot_of_key[i]] = {
        .path = files[i].path, .compressed = std::move(compressed), .raw_size = files[i].bytes.size()};
    // Pages are hashed from the raw bytes, not the compressed ones.
    if (files[i].path.ends_with(".html")) table.pages.push_back(inline_hashes(files[i].path, files[i].bytes));
  }
  return table;
}

}  // namespace parlune::tools
