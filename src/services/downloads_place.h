#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "config/permission_set.h"
#include "result/result.h"

namespace parlune::services {

// Where a path the page names lands inside the Downloads folder.
struct DownloadsPlace {
  std::filesystem::path root;      // the Downloads folder, canonical
  std::filesystem::path relative;  // plain names below root; empty for root itself
  std::filesystem::path full;      // root / relative
};

// `path` as the page sends it: absolute, or relative to the Downloads folder when
// `below_downloads`. Refused unless the fs scope admits its canonical form.
Result<DownloadsPlace> place_in_downloads(
    std::string_view path, bool below_downloads, const config::Scope& scope,
    const std::optional<std::filesystem::path>& download_dir);

}  // namespace parlune::services
