#pragma once

namespace parlune::shell {

class CommandRouter;
class MainWindow;

// The window operations the page may call on its own window (title bar, drag region, getters).
void add_window_commands(CommandRouter& router, MainWindow& window);

}  // namespace parlune::shell
