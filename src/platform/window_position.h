#pragma once

#include <QPoint>
#include <QWindow>
#include <optional>

namespace parlune::platform {

// Where the window system has the window now, in physical pixels of the screen: its client area
// (`with_frame` false) or the frame the window manager put around it. Asked of the window system
// itself, so that a move the toolkit has not yet heard of counts too. Nothing where it cannot ask.
std::optional<QPoint> window_origin(const QWindow& window, bool with_frame);

}  // namespace parlune::platform
