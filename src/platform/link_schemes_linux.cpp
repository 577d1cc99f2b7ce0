// A desktop entry in the user's data folder, named the default handler of each scheme in the
// user's mimeapps.list, as the XDG MIME applications rules read them.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/app_id.h"
#include "platform/scheme_desktop_entry_linux.h"
#include "platform/link_schemes.h"

namespace parlune::platform {
namespace {

// QSaveFile writes to a temporary file and commit() replaces path with it. A failure at open,
// write or commit leaves the old file and yields the path with Qt's error text.
Result<> write_atomically(const QString& path, const std::string& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
      !file.commit()) {
    return Error{(path + ": " + file.errorString()).toStdString()};
  }
  return {};
}

// Returns the writable location, or location/below when below is given, creating missing folders.
// It returns nothing when Qt names no such location or mkpath fails.
std::optional<QString> user_folder(QStandardPaths::StandardLocation location, const QString& below) {
  const QString base = QStandardPaths::writableLocation(location);
  if (base.isEmpty()) return std::nullopt;
  const QString folder = below.isEmpty() ? base : base + '/' + below;
  if (!QDir().mkpath(folder)) return std::nullopt;
  return folder;
}

}  // namespace

Result<> register_link_schemes(const LinkSchemeTarget& target, const std::vector<std::string>& schemes) {
  // The desktop entry's file name is built from app_id, so the id is checked before anything is
  // written.
  if (!is_plain_app_id(target.app_id)) return Error{"the application identifier cannot name a desktop entry"};
  const auto entry = scheme_handler_entry(target, schemes);
  if (!entry) return Error{"the program's path cannot be written into a desktop entry"};
  const auto applications = user_folder(QStandardPaths::GenericDataLocation, "applications");
  if (!applications) return Error{"no writable applications folder in the user's data folder"};
  const std::string desktop_id = target.app_id + ".desktop";
  // The entry is written before mimeapps.list, so a failure here leaves the list untouched rather
  // than naming an entry that is not there.
  if (auto written = write_atomically(*applications + '/' + QString::fromStdString(desktop_id), *entry); !written.ok()) {
    return written;
  }

  const auto config = user_folder(QStandardPaths::GenericConfigLocation, {});
  if (!config) return Error{"no writable configuration folder"};
  const QString list_path = *config + "/mimeapps.list";
  QFile list(list_path);
  std::string text;
  // A missing list is read as empty text, and with_default_application then starts a fresh
  // [Default Applications] section.
  if (list.exists()) {
    if (!list.open(QIODevice::ReadOnly)) return Error{(list_path + ": " + list.errorString()).toStdString()};
    text = list.readAll().toStdString();
    list.close();
  }
  // Each scheme edits the text in turn. Schemes {"a","b"} yield the lines
  // x-scheme-handler/a=<id>.desktop and x-scheme-handler/b=<id>.desktop.
  for (const std::string& scheme : schemes) text = with_default_application(text, "x-scheme-handler/" + scheme, desktop_id);
  return write_atomically(list_path, text);
}

}  // namespace parlune::platform
