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

}  // namespace parlune::shell
