#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "platform/system_open.h"

namespace parlune::platform {
namespace {

// The address is one argument of its own, never parsed by a shell.
bool xdg_open(const QString& target) { return QProcess::startDetached(QStringLiteral("xdg-open"), {target}); }

// The freedesktop file-manager interface selects the item; not every desktop offers it.
bool show_items(const QString& file_uri) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{file_uri} << QString();
  constexpr int kTimeoutMs = 5000;
  return bus.call(call, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool open_with_system(const std::string& address) { return xdg_open(QString::fromStdString(address)); }

bool reveal_in_file_manager(const std::filesystem::path& file) {
  const QString local = QString::fromStdString(file.string());
  if (show_items(QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded))) return true;
  return xdg_open(QString::fromStdString(file.parent_path().string()));
}

}  // namespace parlune::platform
