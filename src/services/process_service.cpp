/*
 * Registers the exit and restart commands; each one responds to the page before asking the event
 * loop to quit with QCoreApplication::exit.
 */
#include "services/process_service.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QProcess>

#include "shell/bridge/command_router.h"

namespace parlune::services {

using shell::CommandCall;
using shell::Respond;

void add_process_commands(shell::CommandRouter& router, QStringList launch_args, std::function<void()> before_restart) {
  router.add("plugin:process|exit", [](const CommandCall& call, Respond respond) {
    const QJsonValue code = call.args.toObject().value("code");
    respond(QJsonValue());
    // A missing or non-numeric code exits with 0.
    QCoreApplication::exit(code.isDouble() ? code.toInt() : 0);
  });
  router.add("plugin:process|restart", [args = std::move(launch_args), before_restart = std::move(before_restart)](
                                           const CommandCall&, Respond respond) {
    // before_restart runs even when the new process then fails to start; in that case the running
    // process answers with an error and keeps going.
    before_restart();
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), args)) {
      return respond(Error{"restart failed: the program could not be started again"});
    }
    respond(QJsonValue());
    QCoreApplication::exit(0);
  });
}

}  // namespace parlune::services
