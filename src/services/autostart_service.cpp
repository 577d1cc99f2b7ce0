#include "services/autostart_service.h"

#include <QThreadPool>
#include <functional>
#include <memory>

#include "shell/bridge/command_router.h"

namespace parlune::services {

using shell::CommandCall;
using shell::CommandError;
using shell::CommandResult;
using shell::Respond;

namespace {

CommandResult as_result(const std::optional<std::string>& error) {
  if (error) return CommandError{QString::fromStdString(*error)};
  return QJsonValue();
}

CommandResult as_result(const std::variant<bool, std::string>& answer) {
  if (const auto* error = std::get_if<std::string>(&answer)) return CommandError{QString::fromStdString(*error)};
  return QJsonValue(std::get<bool>(answer));
}

}  // namespace

void add_autostart_commands(shell::CommandRouter& router, platform::AutostartEntry entry) {
  const auto shared = std::make_shared<const platform::AutostartEntry>(std::move(entry));
  // The system's files and registry can stall: the work runs off the event loop.
  const auto command = [&router, shared](const char* name, auto act) {
    router.add(QStringLiteral("plugin:autostart|") + name, [shared, act](const CommandCall&, Respond respond) {
      QThreadPool::globalInstance()->start([shared, act, respond = std::move(respond)] { respond(as_result(act(*shared))); });
    });
  };
  command("enable", platform::enable_autostart);
  command("disable", platform::disable_autostart);
  command("is_enabled", platform::autostart_enabled);
}

}  // namespace parlune::services
