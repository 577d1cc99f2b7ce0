/*
 * Linux versions of the path helpers. Folders come from getenv, and names are compared by Qt's
 * case-insensitive compare of their UTF-8 text.
 */
#include <QString>
#include <cstdlib>
#include <string>

#include "platform/paths.h"

namespace parlune::platform {

std::optional<std::filesystem::path> environment_folder(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto text = [](const std::filesystem::path& name) {
    // The native bytes are read as UTF-8, so case is ignored beyond ASCII too: "Ä" matches "ä".
    return QString::fromUtf8(name.native().data(), static_cast<qsizetype>(name.native().size()));
  };
  return text(a).compare(text(b), Qt::CaseInsensitive) == 0;
}

}  // namespace parlune::platform
