/*
 * Registers three plugin:autostart commands on the router. Each one hands its platform call to the
 * global thread pool and responds from there. enable and disable answer with null or an error, and
 * is_enabled answers with a JSON bool.
 */
#include "services/autostart_service.h"

#include <QThreadPool>
#include <functional>
#include <memory>

#include "platform/autostart.h"
#include "services/command_values.h"
#include "shell/bridge/command_router.h"

namespace parlune::services {

using shell::CommandCall;
using shell::CommandResult;
using shell::Respond;

namespace {

CommandResult as_result(const Result<>& done) { return done_answer(done); }

CommandResult as_result(const Result<bool>& answer) {
  if (!answer.ok()) return answer.error();
  return QJsonValue(answer.value());
}

}  // namespace

void add_autostart_commands(shell::CommandRouter& router, AutostartEntry entry) {
  // One shared copy of the entry, kept alive by every handler and pool task that captures it.
  const auto shared = std::make_shared<const AutostartEntry>(std::move(entry));
  // The system's files and registry can stall: the work runs off the event loop.
  const auto command = [&router, shared](const char* name, auto act) {
    router.add(QStringLiteral("plugin:autostart|") + name, [shared, act](const CommandCall&, Respond respond) {
      // The call's arguments are ignored, since the entry given at registration decides what is
      // done; respond runs on a pool thread.
      QThreadPool::globalInstance()->start([shared, act, respond = std::move(respond)] { respond(as_result(act(*shared))); });
    });
  };
  command("enable", [](const AutostartEntry& e) { return platform::enable_autostart(e.name, e.program, e.args); });
  command("disable", [](const AutostartEntry& e) { return platform::disable_autostart(e.name); });
  command("is_enabled", [](const AutostartEntry& e) { return platform::autostart_enabled(e.name); });
}

}  // namespace parlune::services
