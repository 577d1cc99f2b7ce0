#include <QApplication>
#include <QUrl>
#include <QWebEngineProfile>
#include <memory>
#include <unistd.h>

#include "config/app_config.h"
#include "config/app_origin.h"
#include "config/asset_table.h"
#include "crash/crash_hook.h"
#include "shell/app_scheme.h"
#include "shell/embedded_asset_source.h"
#include "shell/main_window.h"

namespace {

// Chromium refuses to start its sandbox as root (containers, CI); only then do we turn it off.
void disable_sandbox_when_root() {
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace

int main(int argc, char** argv) {
  parlune::crash::install_crash_hook();
  disable_sandbox_when_root();
  parlune::shell::register_app_scheme();
  QApplication app(argc, argv);
  const auto config = parlune::config::build_app_config(parlune::config::compiled_service_origins());
  QApplication::setApplicationName(QString::fromStdString(config.product.name));

  auto* profile = QWebEngineProfile::defaultProfile();
  parlune::shell::install_app_scheme(profile, std::make_unique<parlune::shell::EmbeddedAssetSource>(
                                                  parlune::config::embedded_asset_table(), config.policy));

  const auto& window_config = config.windows.front();
  const QUrl start(QString::fromUtf8(parlune::config::kAppOrigin.data(),
                                     static_cast<qsizetype>(parlune::config::kAppOrigin.size())) +
                   '/' + QString::fromStdString(window_config.url));
  parlune::shell::MainWindow window(window_config, profile, start);
  window.show();
  return QApplication::exec();
}
