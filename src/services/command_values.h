#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <string>

#include "result/result.h"
#include "shell/bridge/command_router.h"

namespace parlune::services {

// A string member of a command's arguments, as UTF-8; nothing when absent or not a string.
inline std::optional<std::string> string_arg(const QJsonValue& args, QLatin1StringView name) {
  const QJsonValue value = args.toObject().value(name);
  if (!value.isString()) return std::nullopt;
  return value.toString().toStdString();
}

// The answer to an operation without a value: null once it is done, else its error.
inline shell::CommandResult done_answer(const Result<>& done) {
  if (!done.ok()) return done.error();
  return QJsonValue();
}

}  // namespace parlune::services
