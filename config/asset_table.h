#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/content_policy.h"
#include "config/perfect_hash.h"

namespace parlune::config {

struct AssetEntry {
  std::string_view path;                // web path, "/assets/index-abc.js"
  const unsigned char* data = nullptr;  // brotli stream
  std::size_t size = 0;
  std::size_t raw_size = 0;
};

// Hashes of a page's own inline scripts and styles.
struct PageHashes {
  std::string_view path;
  std::span<const std::string_view> scripts;
  std::span<const std::string_view> styles;
};

// What the generator writes: the entries in their perfect-hash slots and the policy hash lists.
struct AssetTableData {
  SipKey key;
  std::span<const Displacement> displacements;
  std::span<const AssetEntry> entries;  // in their slots
  std::span<const std::string_view> shell_script_hashes;
  std::span<const PageHashes> pages;
};

// The table built into this program from the web build.
const AssetTableData& embedded_asset_table();

// Decodes an entry into out, which holds entry.raw_size bytes; false when the stored data is
// not a brotli stream of exactly that size.
bool decompress_into(const AssetEntry& entry, char* out);

class AssetTable {
 public:
  explicit AssetTable(const AssetTableData& data) : data_(data) {}

  // The entry stored under exactly this path: one hash, one slot, one byte-for-byte compare.
  const AssetEntry* find(std::string_view path) const;

  // The file's bytes, or nothing when the path is not in the table or its data does not decode.
  std::optional<std::string> get(std::string_view path) const;

  // The page's own hashes followed by those of the shell's injected scripts.
  PolicyHashes page_hashes(std::string_view path) const;

  std::span<const AssetEntry> entries() const { return data_.entries; }

 private:
  const AssetTableData& data_;
};

// Decodes into any buffer with resize() and data() (std::string, QByteArray).
template <typename Buffer>
bool decompress_entry(const AssetEntry& entry, Buffer& out) {
  out.resize(static_cast<decltype(out.size())>(entry.raw_size));
  return decompress_into(entry, out.data());
}

}  // namespace parlune::config
