#pragma once

namespace parlune::app {

// The environment variable that keeps the GPU scene graph, for desktops whose GPU does better.
inline constexpr const char* kGpuVariable = "PARLUNE_GPU";

// Picks how the window's web view is composited; must run before the application object exists.
// Software by default: without a GPU the GL path loads a software GL driver and its compiler
// (tens of MB per start) to draw the same pixels. PARLUNE_GPU=1 keeps Qt's GPU default.
void choose_scene_graph();

}  // namespace parlune::app
