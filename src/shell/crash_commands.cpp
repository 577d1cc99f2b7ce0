/*
 * Registers the take_crash_reports command, which answers with a JSON array holding, as strings,
 * each text that crash::take_crash_reports returns.
 */
#include "shell/crash_commands.h"

#include <QJsonArray>

#include "crash/take_crash_reports.h"
#include "shell/bridge/command_router.h"

namespace parlune::shell {

void add_crash_commands(CommandRouter& router) {
  router.add("take_crash_reports", [](const CommandCall&, Respond respond) {
    QJsonArray texts;
    for (const std::string& text : crash::take_crash_reports()) texts.append(QString::fromStdString(text));
    respond(QJsonValue(texts));
  });
}

}  // namespace parlune::shell
