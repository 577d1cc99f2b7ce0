/*
 * Routes bridge requests from pages to registered command handlers. dispatch parses the JSON
 * envelope, then checks the origin, the per-run key and the permission callback in that order. It
 * then finds the handler, decodes any base64 payload and passes the call on with a reply function.
 * encode_reply turns each result into the id-tagged JSON that the bridge script reads.
 */
#include "shell/bridge/command_router.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

#include "shell/bridge/invoke_key.h"

namespace parlune::shell {

CommandRouter::CommandRouter(std::string invoke_key, QString app_origin, AclCheck acl)
    : key_(std::move(invoke_key)), app_origin_(std::move(app_origin)), acl_(std::move(acl)) {}

// Adding the same command twice replaces the earlier handler.
void CommandRouter::add(const QString& cmd, CommandHandler handler) { handlers_[cmd] = std::move(handler); }

QString encode_reply(double id, const CommandResult& result) {
  QJsonObject out{{"id", id}};
  if (result.ok()) {
    out.insert("ok", true);
    out.insert("value", result.value());
  } else {
    out.insert("ok", false);
    out.insert("error", QString::fromStdString(result.error().message));
  }
  return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

void CommandRouter::dispatch(const QString& raw, const QString& origin, const QString& window_label,
                             const std::function<void(QString)>& reply) const {
  const QJsonDocument doc = QJsonDocument::fromJson(raw.toUtf8());
  const QJsonObject msg = doc.object();
  // Without a numeric id there is nothing to tag a reply with, so such a request gets no answer at
  // all.
  if (!doc.isObject() || !msg.value("id").isDouble()) return;
  const double id = msg.value("id").toDouble();
  const auto fail = [&](const QString& text) { reply(encode_reply(id, Error{text.toStdString()})); };

  // Only the app's own pages may talk to the shell at all; remote pages get nothing.
  if (origin != app_origin_) return fail(QStringLiteral("IPC call refused: origin %1 is not the app").arg(origin));
  if (!keys_equal(msg.value("key").toString().toStdString(), key_)) {
    return fail(QStringLiteral("IPC call refused: invalid invoke key"));
  }
  const QString cmd = msg.value("cmd").toString();
  // A refusal from the permission check reaches the page as its own error text, unwrapped.
  if (const auto allowed = acl_(cmd.toStdString(), window_label.toStdString(), origin.toStdString()); !allowed.ok()) {
    return reply(encode_reply(id, allowed.error()));
  }
  const auto handler = handlers_.find(cmd);
  if (handler == handlers_.end()) return fail(QStringLiteral("Command %1 not found").arg(cmd));

  CommandCall call{cmd, msg.value("args"), {}, origin, window_label};
  if (msg.contains("bytes")) {
    // AbortOnBase64DecodingErrors fails the whole call on any invalid character instead of
    // skipping it.
    const auto decoded = QByteArray::fromBase64Encoding(msg.value("bytes").toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return fail(QStringLiteral("IPC call refused: payload is not base64"));
    call.bytes = *decoded;
  }
  // The closure holds its own copies of reply and id, so a handler may answer after dispatch has
  // returned.
  handler->second(call, [reply, id](CommandResult result) { reply(encode_reply(id, result)); });
}

}  // namespace parlune::shell
