#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "result/result.h"

namespace parlune::shell {

// A command call from a page, after its envelope has been checked.
struct CommandCall {
  QString cmd;
  QJsonValue args;
  QByteArray bytes;  // raw payload (file writes), already decoded from base64
  QString origin;
  QString window_label;
};

// A command's answer: its value, or the error the page gets as its text.
using CommandResult = Result<QJsonValue>;
// Called exactly once, possibly later and from the event loop (async commands).
using Respond = std::function<void(CommandResult)>;
using CommandHandler = std::function<void(const CommandCall&, Respond)>;

// Fails with the refusal when a command may not run for this window and origin; asked for every
// command, it passes those that need no grant.
using AclCheck = std::function<Result<>(std::string_view key, std::string_view window_label, std::string_view origin)>;

// Checks each bridge request (origin, per-run key, permission set) and hands it to its handler.
class CommandRouter {
 public:
  CommandRouter(std::string invoke_key, QString app_origin, AclCheck acl);

  void add(const QString& cmd, CommandHandler handler);

  // Handles one raw request; `reply` gets the JSON reply text, unless the request is not even
  // an envelope with an id, which is dropped.
  void dispatch(const QString& raw, const QString& origin, const QString& window_label,
                const std::function<void(QString)>& reply) const;

 private:
  std::string key_;
  QString app_origin_;
  AclCheck acl_;
  std::unordered_map<QString, CommandHandler> handlers_;
};

// The reply envelope the page's bridge script understands.
QString encode_reply(double id, const CommandResult& result);

}  // namespace parlune::shell
