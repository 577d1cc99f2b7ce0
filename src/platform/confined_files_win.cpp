#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/confined_files.h"
#include "platform/confined_names.h"
#include "platform/win/handle.h"
#include "platform/win/text.h"

namespace parlune::platform {
namespace {

namespace fs = std::filesystem;
using win::Handle;

constexpr DWORD kLinkInTheWay = ERROR_CANT_ACCESS_FILE;  // our own mark for a reparse point on the way

Error error_from(DWORD code, const fs::path& relative, std::string_view what) {
  const std::string subject = std::string(what) + " " + win::narrow(relative.native());
  if (code == kLinkInTheWay) return Error{subject + ": a link is in the way, and links are not followed"};
  return win::system_error(subject, code);
}

// The folders from root down to one below it, each held open without delete sharing, so that none
// of them can be renamed, removed or swapped for a link while the names below are used.
struct HeldFolders {
  std::vector<Handle> chain;
  fs::path path;
  DWORD error = ERROR_SUCCESS;  // of the step that failed
};

HeldFolders failed(DWORD error) {
  HeldFolders none;
  none.error = error;
  return none;
}

Handle open_folder(const fs::path& path, DWORD flags) {
  return Handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// Once held, the name can no longer change what it names, so both looks come after the open: the
// handle's (Windows opens the reparse point itself) and the name's (wine opens what a link points at).
DWORD check_folder(const Handle& folder, const fs::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(folder.get(), &info)) return GetLastError();
  const DWORD named = GetFileAttributesW(path.c_str());
  if (named == INVALID_FILE_ATTRIBUTES) return GetLastError();
  if (((info.dwFileAttributes | named) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kLinkInTheWay;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
  return ERROR_SUCCESS;
}

// Root is canonical and ours, not the page's: it alone may be reached through a link.
HeldFolders hold_folders_below(const fs::path& root, const fs::path& folders) {
  HeldFolders held;
  held.path = root;
  held.chain.push_back(open_folder(root, 0));
  if (!held.chain.back().valid()) return failed(GetLastError());
  for (const auto& part : folders) {
    held.path /= part;
    Handle next = open_folder(held.path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!next.valid()) return failed(GetLastError());
    if (const DWORD error = check_folder(next, held.path); error != ERROR_SUCCESS) return failed(error);
    held.chain.push_back(std::move(next));
  }
  return held;
}

bool missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

DWORD write_all(HANDLE file, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    bytes = bytes.subspan(written);
  }
  return ERROR_SUCCESS;
}

}  // namespace

Result<> write_file_below(const fs::path& root, const fs::path& relative, std::span<const std::byte> bytes) {
  if (!plain_names(relative) || relative.empty()) return Error{"not a file name: " + win::narrow(relative.native())};
  const HeldFolders folder = hold_folders_below(root, relative.parent_path());
  if (folder.error != ERROR_SUCCESS) return error_from(folder.error, relative, "cannot open the folder of");
  const auto temp_text = temp_name();
  if (!temp_text.ok()) return temp_text.error();
  const fs::path temp = folder.path / temp_text.value();
  const fs::path target = folder.path / relative.filename();

  // The content goes to a fresh file beside the target and replaces it by a move, which replaces a
  // link by the file instead of writing through it.
  Handle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return error_from(GetLastError(), relative, "cannot create");
  DWORD error = write_all(file.get(), bytes);
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) error = GetLastError();
  file.close();
  if (error == ERROR_SUCCESS &&
      !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  if (error != ERROR_SUCCESS) {
    DeleteFileW(temp.c_str());
    return error_from(error, relative, "cannot write");
  }
  return {};
}

Result<bool> exists_below(const fs::path& root, const fs::path& relative) {
  if (!plain_names(relative)) return Error{"not a path below the folder: " + win::narrow(relative.native())};
  if (relative.empty()) return GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES;
  const HeldFolders folder = hold_folders_below(root, relative.parent_path());
  if (folder.error != ERROR_SUCCESS) {
    if (missing(folder.error)) return false;
    return error_from(folder.error, relative, "cannot open the folder of");
  }
  // The entry itself: GetFileAttributesW does not follow a reparse point.
  if (GetFileAttributesW((folder.path / relative.filename()).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  if (missing(error)) return false;
  return error_from(error, relative, "cannot look at");
}

}  // namespace parlune::platform
