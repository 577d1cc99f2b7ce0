/*
 * Adapts a BuiltTable held in memory to the AssetTableData view that AssetTable reads, so tests
 * can exercise the reader without generated source. Entries point at the built table's compressed
 * bytes, and the page lists hold string_views copied from it, so the BuiltTable must outlive this
 * object and stay unchanged. data_ in turn views this object's own vectors.
 */
#pragma once

#include <string_view>
#include <vector>

#include "config/asset_table.h"
#include "tools/asset_table/table_builder.h"

// Looks at a table the builder made in memory the way the program looks at the generated one.
class BuiltTableView {
 public:
  explicit BuiltTableView(const parlune::tools::BuiltTable& built) {
    for (const auto& e : built.entries) {
      entries_.push_back({.path = e.path,
                          .data = reinterpret_cast<const unsigned char*>(e.compressed.data()),
                          .size = e.compressed.size(),
                          .raw_size = e.raw_size});
    }
    shell_.assign(built.shell_script_hashes.begin(), built.shell_script_hashes.end());
    page_lists_.reserve(built.pages.size());
    for (const auto& p : built.pages) {
      auto& lists = page_lists_.emplace_back();
      lists.scripts.assign(p.scripts.begin(), p.scripts.end());
      lists.styles.assign(p.styles.begin(), p.styles.end());
      pages_.push_back({.path = p.path, .scripts = lists.scripts, .styles = lists.styles});
    }
    // Filled last, once every vector it views is complete.
    data_ = {.key = built.key,
             .displacements = built.displacements,
             .entries = entries_,
             .shell_script_hashes = shell_,
             .pages = pages_};
  }
  // Copying is deleted because data_ views this object's own vectors, so a copy would still point
  // into the original.
  BuiltTableView(const BuiltTableView&) = delete;
  BuiltTableView& operator=(const BuiltTableView&) = delete;

  const parlune::config::AssetTableData& data() const { return data_; }

 private:
  struct Lists {
    std::vector<std::string_view> scripts;
    std::vector<std::string_view> styles;
  };
  std::vector<parlune::config::AssetEntry> entries_;
  std::vector<std::string_view> shell_;
  std::vector<Lists> page_lists_;
  std::vector<parlune::config::PageHashes> pages_;
  parlune::config::AssetTableData data_;
};
