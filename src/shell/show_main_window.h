#pragma once

class QWidget;

namespace parlune::shell {

// Brings the window back from hidden or minimized and gives it the focus.
void show_main_window(QWidget& window);

}  // namespace parlune::shell
