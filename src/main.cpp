#include <QApplication>
#include <QUrl>
#include <QWebEngineProfile>
#include <memory>
#include <unistd.h>

#include "crash/crash_hook.h"
#include "shell/app_scheme.h"
#include "shell/dir_asset_source.h"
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
  QApplication::setApplicationName("Parlune");

  auto* profile = QWebEngineProfile::defaultProfile();
  profile->installUrlSchemeHandler(
      parlune::shell::kAppScheme,
      new parlune::shell::AppSchemeHandler(std::make_unique<parlune::shell::DirAssetSource>(PARLUNE_WEB_DIST), &app));

  const parlune::shell::WindowSettings settings{
      .title = "Parlune", .width = 1280, .height = 820, .min_width = 960, .min_height = 640,
      .background = QColor(0x0b, 0x0b, 0x10)};
  parlune::shell::MainWindow window(settings, profile, QUrl("app://parlune/index.html"));
  window.show();
  return QApplication::exec();
}
