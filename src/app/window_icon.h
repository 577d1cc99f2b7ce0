#pragma once

#include <QIcon>

namespace parlune::app {

// The program's icon in every size it ships; null when none of them loads.
QIcon load_window_icon();

}  // namespace parlune::app
