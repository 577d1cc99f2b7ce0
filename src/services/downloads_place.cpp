#include "services/downloads_place.h"

#include <string>
#include <system_error>

#include "config/scope_check.h"

namespace parlune::services {

namespace fs = std::filesystem;
using platform::FileError;

std::variant<DownloadsPlace, FileError> place_in_downloads(std::string_view path, bool below_downloads,
                                                           const config::Scope& scope,
                                                           const std::optional<fs::path>& download_dir) {
  const std::string text(path);
  if (!download_dir) return FileError{"the Downloads folder is unknown"};
  if (text.empty() || text.find('\0') != std::string::npos) return FileError{"not a path: " + text};
  fs::path wanted(text);
  if (below_downloads) {
    if (wanted.has_root_path()) return FileError{"path must be relative to the Downloads folder: " + text};
    wanted = *download_dir / wanted;
  }
  const auto place = config::fs_scope_place(scope, wanted, {*download_dir});
  if (!place) return FileError{"forbidden path: " + text};
  std::error_code ec;
  const fs::path root = fs::canonical(*download_dir, ec);
  if (ec) return FileError{"the Downloads folder does not exist"};
  fs::path relative = place->lexically_relative(root);
  if (relative == ".") relative.clear();
  return DownloadsPlace{root, relative, *place};
}

}  // namespace parlune::services
