#pragma once

#include <functional>
#include <memory>
#include <string>

#include "result/result.h"

namespace parlune::platform {

enum class KeyState { Pressed, Released };

// Modifier keys that must be held with the key, as bits.
enum Modifier : unsigned {
  kAlt = 1,
  kControl = 2,
  kShift = 4,
  kSuper = 8,
};

struct HotKey {
  unsigned modifiers = 0;
  // The key as a keyboard event's `code` names it: "F8", "KeyA", "Digit7", "Space", "Numpad0", ...
  std::string code;
};

// Called with the registration's id: Pressed when the key goes down, Released once it is let go.
// Runs on the hot-key threads; keep it short and hand the work on.
using HotKeyHandler = std::function<void(int id, KeyState state)>;

// System-wide hot keys that work while the program's window is hidden or without focus.
class GlobalHotKeys {
 public:
  struct State;
  static Result<std::unique_ptr<GlobalHotKeys>> start(HotKeyHandler handler);
  explicit GlobalHotKeys(std::unique_ptr<State> state);
  ~GlobalHotKeys();
  GlobalHotKeys(const GlobalHotKeys&) = delete;
  GlobalHotKeys& operator=(const GlobalHotKeys&) = delete;

  // Fails for a key this system cannot bind, an id already in use, or a key that another program holds.
  Result<> register_key(int id, const HotKey& key);
  Result<> unregister_key(int id);

 private:
  std::unique_ptr<State> state_;
};

}  // namespace parlune::platform
