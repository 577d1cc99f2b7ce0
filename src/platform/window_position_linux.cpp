// X11: the window's origin translated into the root window's coordinates by the server.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "platform/window_position.h"

namespace parlune::platform {
namespace {

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> own(Reply* reply) {
  return Owned<Reply>(reply, &std::free);
}

}  // namespace

std::optional<QPoint> window_origin(const QWindow& window, bool with_frame) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return std::nullopt;
  xcb_connection_t* c = x11->connection();
  auto target = static_cast<xcb_window_t>(window.winId());

  const auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, target), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t root = tree->root;
  // The frame is the window's topmost ancestor below the root (the window itself without one).
  for (xcb_window_t parent = tree->parent; with_frame && parent != root && parent != XCB_NONE;) {
    target = parent;
    const auto up = own(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr));
    if (!up) return std::nullopt;
    parent = up->parent;
  }
  const auto at = own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, target, root, 0, 0), nullptr));
  if (!at) return std::nullopt;
  return QPoint(at->dst_x, at->dst_y);
}

}  // namespace parlune::platform
