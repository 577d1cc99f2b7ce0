#include "shell/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QWidget>
#include <string>

#include "shell/bridge/bridge_scripts.h"
#include "shell/bridge/command_router.h"
#include "shell/recent_input.h"

namespace parlune::shell {

void add_clipboard(CommandRouter& router, QWebEnginePage& page, const QString& app_origin, const QWidget& window,
                   RecentInput& input) {
  router.add("write_clipboard_text", [&window, &input](const CommandCall& call, Respond respond) {
    const QJsonValue text = call.args.toObject().value("text");
    if (!text.isString()) return respond(Error{"invalid args: text must be a string"});
    if (text.toString().toUtf8().size() > kMaxClipboardBytes) {
      return respond(Error{"clipboard refused: the text is longer than " + std::to_string(kMaxClipboardBytes) + " bytes"});
    }
    if (!window.isVisible() || window.isMinimized()) {
      return respond(Error{"clipboard refused: the window is not shown"});
    }
    if (!input.take()) return respond(Error{"clipboard refused: no action of the person in the window just before"});
    QGuiApplication::clipboard()->setText(text.toString(), QClipboard::Clipboard);
    respond(QJsonValue());
  });
  install_page_script(page, QStringLiteral("parlune-clipboard"), QStringLiteral(":/parlune/js/clipboard.js"), app_origin);
}

}  // namespace parlune::shell
