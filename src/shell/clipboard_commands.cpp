#include "shell/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>

#include "shell/bridge/bridge_scripts.h"
#include "shell/bridge/command_router.h"

namespace parlune::shell {

void add_clipboard(CommandRouter& router, QWebEnginePage& page, const QString& app_origin) {
  router.add("write_clipboard_text", [](const CommandCall& call, Respond respond) {
    const QJsonValue text = call.args.toObject().value("text");
    if (!text.isString()) return respond(CommandError{"invalid args: text must be a string"});
    QGuiApplication::clipboard()->setText(text.toString(), QClipboard::Clipboard);
    respond(QJsonValue());
  });
  install_page_script(page, QStringLiteral("parlune-clipboard"), QStringLiteral(":/parlune/js/clipboard.js"), app_origin);
}

}  // namespace parlune::shell
