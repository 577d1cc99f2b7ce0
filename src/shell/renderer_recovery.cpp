/*
 * Reacts to the page's renderProcessTerminated signal: on_death writes one crash report naming the
 * termination status and exit code, asks RestartPause how long to wait, and schedules a reload of
 * the home URL after that pause. A death while the application is closing down writes no report
 * and schedules no reload.
 */
#include "shell/renderer_recovery.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <source_location>

#include "crash/crash_dir.h"
#include "crash/crash_report.h"

namespace parlune::shell {
namespace {

// Any value outside the four listed statuses gives "unknown".
const char* status_name(QWebEnginePage::RenderProcessTerminationStatus status) {
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
      return "normal";
    case QWebEnginePage::AbnormalTerminationStatus:
      return "abnormal";
    case QWebEnginePage::CrashedTerminationStatus:
      return "crashed";
    case QWebEnginePage::KilledTerminationStatus:
      return "killed";
  }
  return "unknown";
}

}  // namespace

std::string renderer_death_message(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
  return std::string("the page's renderer process ended (") + status_name(status) + ", exit code " +
         std::to_string(exit_code) + ")";
}

RendererRecovery::RendererRecovery(QWebEnginePage& page, QUrl home) : QObject(&page), page_(page), home_(std::move(home)) {
  connect(&page, &QWebEnginePage::renderProcessTerminated, this, &RendererRecovery::on_death);
}

void RendererRecovery::on_death(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
  // While quitting, the renderer ending is part of shutdown, not a failure to recover from.
  if (QCoreApplication::closingDown()) return;
  const std::string message = renderer_death_message(status, exit_code);
  // The recorded location is this line in on_death, not a place in the renderer.
  const auto where = std::source_location::current();
  crash::write_crash_report(crash::crash_base(),
                            {.file = where.file_name(), .line = where.line(), .column = where.column(), .message = message},
                            std::chrono::system_clock::now());
  const auto pause = pause_.after_death(RestartPause::Clock::now());
  // With this object as the timer's context, a pending reload is dropped if the recovery object, a
  // child of the page, is destroyed first.
  QTimer::singleShot(pause, this, [this] { page_.load(home_); });
}

}  // namespace parlune::shell
