#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

namespace parlune::services::updater {

// A downloaded package on disk, removed when dropped unless it was installed (moved away).
class StagedFile {
 public:
  explicit StagedFile(std::filesystem::path path) : path_(std::move(path)) {}
  StagedFile(StagedFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  StagedFile& operator=(StagedFile&& other) noexcept {
    if (this != &other) {
      remove();
      path_ = std::exchange(other.path_, {});
    }
    return *this;
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() { remove(); }

  const std::filesystem::path& path() const { return path_; }
  // After a successful install: the file is the installer's now.
  void release() { path_.clear(); }

 private:
  void remove() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove(path_, ignored);
  }
  std::filesystem::path path_;
};

}  // namespace parlune::services::updater
