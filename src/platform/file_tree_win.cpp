#include <windows.h>

#include <system_error>
#include <vector>

#include "platform/file_tree.h"
#include "platform/win/text.h"

namespace parlune::platform {
namespace {

namespace fs = std::filesystem;

// GetFileAttributesW looks at the entry itself: a reparse point is not followed.
DWORD attributes_of(const fs::path& path) { return GetFileAttributesW(path.c_str()); }

Error failure(std::string_view what, const fs::path& path) {
  const DWORD code = GetLastError();
  return win::system_error(std::string(what) + " " + win::narrow(path.native()), code);
}

}  // namespace

bool is_link(const fs::path& path) {
  const DWORD attributes = attributes_of(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The standard library's remove_all cannot be used here: on Windows it takes no reparse point for a
// link, walks into junctions and empties their targets.
Result<> remove_tree(const fs::path& path) {
  const DWORD attributes = attributes_of(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return failure("looking at", path);
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(it->path());
    }
    if (error) return Error{"listing " + win::narrow(path.native()) + " failed: " + error.message()};
    for (const fs::path& entry : entries) {
      if (auto removed = remove_tree(entry); !removed.ok()) return removed;
    }
  }
  // A folder link is removed as a folder is, and RemoveDirectoryW removes the link, not its target.
  if (!(folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()))) return failure("removing", path);
  return {};
}

}  // namespace parlune::platform
