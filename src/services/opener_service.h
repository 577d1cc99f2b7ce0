#pragma once

#include <QString>

#include "config/permission_set.h"

class QThreadPool;
class QWebEnginePage;

namespace parlune::shell {
class CommandRouter;
}

namespace parlune::services {

struct OpenerScopes {
  config::Scope opener;  // addresses open_url may open
  config::Scope fs;      // where reveal_item_in_dir may look
};

// plugin:opener|open_url and |reveal_item_in_dir, and the page's link clicks meant for a new
// window, which go to the system's handler instead of the webview.
void add_opener(shell::CommandRouter& router, QThreadPool& workers, QWebEnginePage& page, const QString& app_origin,
                OpenerScopes scopes);

}  // namespace parlune::services
