#include "shell/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWidget>
#include <memory>
#include <string>

#include "shell/bridge/bridge_scripts.h"
#include "shell/bridge/command_router.h"
#include "shell/recent_input.h"

namespace parlune::shell {
namespace {

// Whether `text` may go on the system clipboard now, else why not; a yes uses up the person's action.
Result<> admit(const QWidget& window, RecentInput& input, const QString& text) {
  if (text.toUtf8().size() > kMaxClipboardBytes) {
    return Error{"clipboard refused: the text is longer than " + std::to_string(kMaxClipboardBytes) + " bytes"};
  }
  if (!window.isVisible() || window.isMinimized()) return Error{"clipboard refused: the window is not shown"};
  if (!input.take()) return Error{"clipboard refused: no action of the person in the window just before"};
  return {};
}

}  // namespace

void add_clipboard(CommandRouter& router, QWebEnginePage& page, const QString& app_origin, const QWidget& window,
                   RecentInput& input) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Set while the program itself writes, so that its own writes are told from the engine's.
  auto writing = std::make_shared<bool>(false);
  const auto write = [clipboard, writing](const QString& text) {
    *writing = true;
    clipboard->setText(text, QClipboard::Clipboard);
    *writing = false;
  };
  router.add("write_clipboard_text", [&window, &input, write](const CommandCall& call, Respond respond) {
    const QJsonValue text = call.args.toObject().value("text");
    if (!text.isString()) return respond(Error{"invalid args: text must be a string"});
    if (auto admitted = admit(window, input, text.toString()); !admitted.ok()) return respond(std::move(admitted).error());
    write(text.toString());
    respond(QJsonValue());
  });
  // Whatever else the engine puts on the clipboard (a person's copy keys, a script's copy that
  // the guard below did not reach, a page's copy handler) is held to the same rules: its text
  // goes back on as the program's own write, or the clipboard is emptied. On X11 that happens
  // before any other program can read it: they ask this process, whose event loop waits for us.
  QObject::connect(clipboard, &QClipboard::changed, &page, [clipboard, writing, write, &window, &input](QClipboard::Mode mode) {
    if (mode != QClipboard::Clipboard || *writing || !clipboard->ownsClipboard()) return;
    const QString text = clipboard->text(QClipboard::Clipboard);
    if (admit(window, input, text).ok()) return write(text);
    *writing = true;
    clipboard->clear(QClipboard::Clipboard);
    *writing = false;
  });
  install_page_script(page, QStringLiteral("parlune-clipboard"), QStringLiteral(":/parlune/js/clipboard.js"), app_origin);
  install_page_script(page, QStringLiteral("parlune-copy-guard"), QStringLiteral(":/parlune/js/copy_guard.js"), app_origin, true);
}

}  // namespace parlune::shell
