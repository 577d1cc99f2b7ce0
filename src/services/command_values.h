#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <string>

#include "platform/confined_files.h"
#include "shell/bridge/command_router.h"

namespace parlune::services {

// A string member of a command's arguments, as UTF-8; nothing when absent or not a string.
inline std::optional<std::string> string_arg(const QJsonValue& args, QLatin1StringView name) {
  const QJsonValue value = args.toObject().value(name);
  if (!value.isString()) return std::nullopt;
  return value.toString().toStdString();
}

inline shell::CommandError command_error(const platform::FileError& e) { return {QString::fromStdString(e.message)}; }

}  // namespace parlune::services
