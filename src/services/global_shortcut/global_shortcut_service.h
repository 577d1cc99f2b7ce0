#pragma once

#include <QObject>
#include <functional>

#include "services/global_shortcut/shortcut_registry.h"

namespace parlune::shell {
class CommandRouter;
class IpcEndpoint;
}  // namespace parlune::shell

namespace parlune::services {

// plugin:global-shortcut|register, |unregister, |unregister_all and |is_registered. Each press
// and release of a registered shortcut goes to the page's callback channel named at registration
// as {shortcut, state: "Pressed" | "Released"}, whichever window has the focus.
class GlobalShortcutService final : public QObject {
 public:
  explicit GlobalShortcutService(shell::IpcEndpoint& endpoint);

  void install(shell::CommandRouter& router);

  // A new document has none of the old callback channels; its shortcuts must not keep keys from
  // other programs.
  void unregister_all();

 private:
  // From the key threads to the event loop; what is still queued when this object ends is dropped.
  void post(std::function<void()> work);

  ShortcutRegistry registry_;
};

}  // namespace parlune::services
