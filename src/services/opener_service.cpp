#include "services/opener_service.h"

#include <QThreadPool>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "config/scope_check.h"
#include "platform/confined_files.h"
#include "platform/system_open.h"
#include "platform/user_dirs.h"
#include "services/command_values.h"
#include "services/downloads_place.h"
#include "shell/bridge/bridge_scripts.h"
#include "shell/bridge/command_router.h"

namespace parlune::services {
namespace {

using shell::CommandCall;
using shell::CommandResult;
using shell::Respond;

// The fields of a mail address the mail program may fill in from a link. Others ("attach",
// "from", "in-reply-to", ...) could have it attach a local file or write as someone else.
bool is_plain_mail_field(const QString& name) {
  static const QStringList kFields{"to", "cc", "bcc", "subject", "body"};
  return kFields.contains(name);
}

// The mail address with its recipients and only the plain fields, names in lower case.
QUrl plain_mail(QUrl url) {
  QStringList kept;
  for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
    const QString field = QUrl::fromPercentEncoding(name.toUtf8()).toLower();
    if (is_plain_mail_field(field)) kept.append(field + '=' + value);
  }
  if (kept.isEmpty()) url.setQuery(QString());
  else url.setQuery(kept.join('&'));
  return url;
}

// The address as it will be handed over: parsed strictly and fully encoded, so no space,
// quote or control character reaches the handler, and checked in that form.
std::optional<QString> openable(const config::Scope& scope, const std::string& address) {
  QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    if (url.host().isEmpty()) return std::nullopt;
    // "https://bank.example@evil.example/" reads as the bank and goes elsewhere; a password in
    // the address would be handed to whatever the system starts.
    if (url.authority(QUrl::FullyEncoded).contains('@')) return std::nullopt;
  }
  if (scheme == QLatin1String("mailto")) url = plain_mail(url);
  const QString encoded = url.toString(QUrl::FullyEncoded);
  if (!config::opener_scope_admits(scope, encoded.toStdString())) return std::nullopt;
  return encoded;
}

CommandResult reveal(const config::Scope& fs_scope, const std::string& path) {
  auto place = place_in_downloads(path, false, fs_scope, platform::download_dir());
  if (!place.ok()) return std::move(place).error();
  const DownloadsPlace& found = place.value();
  auto exists = platform::exists_below(found.root, found.relative);
  if (!exists.ok()) return std::move(exists).error();
  if (!exists.value()) return Error{"no such file: " + path};
  if (!platform::reveal_in_file_manager(found.full)) return Error{"no file manager could be started"};
  return QJsonValue();
}

}  // namespace

void add_opener(shell::CommandRouter& router, QThreadPool& workers, QWebEnginePage& page, const QString& app_origin,
                OpenerScopes scopes) {
  router.add("plugin:opener|open_url", [scope = scopes.opener](const CommandCall& call, Respond respond) {
    const auto address = string_arg(call.args, QLatin1StringView("url"));
    if (!address) return respond(Error{"url is missing"});
    const auto url = openable(scope, *address);
    if (!url) return respond(Error{"not allowed to open: " + *address});
    if (!platform::open_with_system(url->toStdString())) return respond(Error{"no handler could be started"});
    respond(QJsonValue());
  });
  router.add("plugin:opener|reveal_item_in_dir", [&workers, scope = scopes.fs](const CommandCall& call, Respond respond) {
    const auto path = string_arg(call.args, QLatin1StringView("path"));
    if (!path) return respond(Error{"path is missing"});
    workers.start([scope, path = *path, respond = std::move(respond)] { respond(reveal(scope, path)); });
  });
  shell::install_page_script(page, QStringLiteral("parlune-link-clicks"), QStringLiteral(":/parlune/js/link_clicks.js"),
                             app_origin);
}

}  // namespace parlune::services
