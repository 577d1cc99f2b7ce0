#pragma once

#include <QObject>
#include <QUrl>
#include <QWebEnginePage>
#include <string>

#include "shell/restart_pause.h"

namespace parlune::shell {

// "the page's renderer process ended (<status>, exit code <code>)", the crash text's message.
std::string renderer_death_message(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code);

// Brings the page back when its renderer process dies: writes one crash text, then loads the home
// page again after a pause that grows while it keeps dying. The new document gets the bridge like
// any load, and what listened in the dead one is dropped with the load.
class RendererRecovery final : public QObject {
 public:
  RendererRecovery(QWebEnginePage& page, QUrl home);

 private:
  void on_death(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code);
  QWebEnginePage& page_;
  QUrl home_;
  RestartPause pause_;
};

}  // namespace parlune::shell
