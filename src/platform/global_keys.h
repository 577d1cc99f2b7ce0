#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "result/result.h"
#include "platform/keys.h"

namespace parlune::platform {

using GrabId = std::uint64_t;
// Whether the grabbed key is down right now. Safe to call from any thread.
using KeyProbe = std::function<bool()>;
// Runs `work` soon on the owner's thread. Safe to call from any thread.
using PostToOwner = std::function<void(std::function<void()> work)>;
// Called on the owner's thread for every press of a grabbed shortcut, auto-repeats included.
using KeyActivated = std::function<void(GrabId)>;

// System-wide key grabs, seen whichever window has the focus. grab and ungrab are called on the
// owner's thread; presses are reported there through the PostToOwner given at opening.
class GlobalKeys {
 public:
  virtual ~GlobalKeys() = default;
  // A probe of the shortcut's key, or why it cannot be had (for example another program holds it).
  virtual Result<KeyProbe> grab(GrabId id, const Shortcut& shortcut) = 0;
  virtual void ungrab(GrabId id) = 0;
};

// Connects to the system's keyboard; the reason when global shortcuts are not available here.
Result<std::unique_ptr<GlobalKeys>> open_global_keys(PostToOwner post, KeyActivated on_activated);

}  // namespace parlune::platform
