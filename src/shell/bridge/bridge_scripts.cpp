/*
 * Prepares and installs the scripts injected into pages at document creation. make_bridge_scripts
 * reads compiled-in resources and fills their placeholders with the app origin and the run's
 * invoke key. install_bridge_scripts adds the fetch shim and then the bridge to a page, and
 * install_page_script does the same for any other resource. All of them run in the page's main
 * world, in the top frame unless every frame is asked for.
 */
#include "shell/bridge/bridge_scripts.h"

#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace parlune::shell {
namespace {

QString read_resource(const QString& path) {
  QFile file(path);
  // The resources are compiled in; failing to open one is a broken build, not a runtime state.
  if (!file.open(QIODevice::ReadOnly)) qFatal("missing compiled-in resource %s", qPrintable(path));
  return QString::fromUtf8(file.readAll());
}

QWebEngineScript document_script(const QString& name, const QString& source, bool every_frame = false) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // The main world is the JavaScript world of the page's own code, so whatever these scripts
  // define is visible to it.
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(every_frame);
  return script;
}

}  // namespace

BridgeScripts make_bridge_scripts(const QString& app_origin, const std::string& invoke_key) {
  QString bridge = read_resource(":/parlune/js/bridge.js");
  // The marker must match the text in bridge.js exactly; otherwise replace changes nothing and the
  // channel library is never inlined.
  bridge.replace("// %QWEBCHANNEL% (qwebchannel.js is placed here, kept local to this closure)",
                 read_resource(":/qtwebchannel/qwebchannel.js"));
  bridge.replace("%KEY%", QString::fromStdString(invoke_key));
  bridge.replace("%ORIGIN%", app_origin);
  QString shim = read_resource(":/parlune/js/fetch_shim.js");
  shim.replace("%ORIGIN%", app_origin);
  return {shim, bridge};
}

void install_bridge_scripts(QWebEnginePage& page, const BridgeScripts& scripts) {
  page.scripts().insert(document_script("parlune-fetch", scripts.fetch_shim));
  page.scripts().insert(document_script("parlune-bridge", scripts.bridge));
}

void install_page_script(QWebEnginePage& page, const QString& name, const QString& resource, const QString& app_origin,
                         bool every_frame) {
  QString source = read_resource(resource);
  source.replace("%ORIGIN%", app_origin);
  page.scripts().insert(document_script(name, source, every_frame));
}

}  // namespace parlune::shell
