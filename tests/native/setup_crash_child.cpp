// Runs the setup step in an application without a default window icon, which must crash.
#include <QApplication>

#include "app/setup.h"
#include "crash/crash_hook.h"

int main(int argc, char** argv) {
  parlune::crash::install_crash_hook();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const auto nothing = [] { return parlune::Result<>(); };
  (void)parlune::app::setup_app(
      {.main_window = {}, .launch_args = {}, .register_updater = nothing, .register_link_schemes = nothing});
  return 3;
}
