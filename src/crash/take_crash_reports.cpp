#include "crash/take_crash_reports.h"

#include <fstream>
#include <optional>

#include "crash/utf8.h"

namespace parlune::crash {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> list_folder(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  return entries;
}

std::optional<std::string> read_crash_text(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error || size > kMaxCrashFileBytes) return std::nullopt;  // a subfolder fails here too
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that changed size under us is read again at the next call.
  if (in.bad() || in.gcount() != static_cast<std::streamsize>(text.size()) || in.peek() != std::char_traits<char>::eof())
    return std::nullopt;
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

std::vector<std::string> take_crash_reports(const fs::path& folder) {
  std::vector<std::string> texts;
  for (const fs::path& entry : list_folder(folder)) {
    auto text = read_crash_text(entry);
    if (!text) continue;
    texts.push_back(std::move(*text));
    std::error_code ignored;
    fs::remove(entry, ignored);
  }
  return texts;
}

}  // namespace parlune::crash
