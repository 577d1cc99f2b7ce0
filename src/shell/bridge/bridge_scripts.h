#pragma once

#include <QString>
#include <string>

class QWebEnginePage;

namespace parlune::shell {

// The scripts the shell injects into its pages at document creation, with the app origin and
// the per-run key filled in.
struct BridgeScripts {
  QString fetch_shim;
  QString bridge;
};

BridgeScripts make_bridge_scripts(const QString& app_origin, const std::string& invoke_key);

void install_bridge_scripts(QWebEnginePage& page, const BridgeScripts& scripts);

// Adds one more compiled-in script (a resource path) to the page's document creation, with the
// app origin filled in for its "%ORIGIN%": in the top frame, or with `every_frame` in its frames too.
void install_page_script(QWebEnginePage& page, const QString& name, const QString& resource, const QString& app_origin,
                         bool every_frame = false);

}  // namespace parlune::shell
