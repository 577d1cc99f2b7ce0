/*
 * Shows the window, clears only its minimized state bit, then raises and activates it, in that
 * order.
 */
#include "shell/show_main_window.h"

#include <QWidget>

namespace parlune::shell {

void show_main_window(QWidget& window) {
  window.show();
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.raise();
  window.activateWindow();
}

}  // namespace parlune::shell
