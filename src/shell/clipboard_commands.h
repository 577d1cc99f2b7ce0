#pragma once

#include <QString>

class QWebEnginePage;

namespace parlune::shell {

class CommandRouter;

// The page's clipboard writing: the app's own command write_clipboard_text and the script that
// makes navigator.clipboard.writeText use it.
void add_clipboard(CommandRouter& router, QWebEnginePage& page, const QString& app_origin);

}  // namespace parlune::shell
