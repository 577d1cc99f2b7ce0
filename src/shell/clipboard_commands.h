#pragma once

#include <QString>

class QWebEnginePage;
class QWidget;

namespace parlune::shell {

class CommandRouter;
class RecentInput;

// What the interface copies (invite links and codes) is short; nothing longer reaches the clipboard.
inline constexpr qsizetype kMaxClipboardBytes = 4096;

// The page's clipboard writing: the app's own command write_clipboard_text, the script that
// makes navigator.clipboard.writeText use it, and the one that turns the engine's own way for
// script (execCommand "copy" and "cut") off in every frame. The text reaches the system clipboard
// only while `window` is shown and a person has just acted in it (`input`), and only up to
// kMaxClipboardBytes of UTF-8; whatever the engine writes itself is held to the same rules.
void add_clipboard(CommandRouter& router, QWebEnginePage& page, const QString& app_origin, const QWidget& window,
                   RecentInput& input);

}  // namespace parlune::shell
