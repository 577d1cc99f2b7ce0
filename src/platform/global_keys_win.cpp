// Global shortcuts on Windows: the hot keys of a window of our own (win/hot_keys), which report a
// press once per hold; the release is found by asking the system whether the key is still down.
#include <windows.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/global_keys.h"
#include "platform/win/hot_keys.h"
#include "platform/win/virtual_keys.h"

namespace parlune::platform {
namespace {

// The key as a keyboard event's `code` names it, which is how the hot keys take it; none for the
// modifier keys, which Windows cannot bind alone.
std::optional<std::string> key_code(Key key) {
  static constexpr const char* kNamed[] = {
      "Space", "CapsLock", "Backquote", "Tab", "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
      "Minus", "Equal", "BracketLeft", "BracketRight", "Semicolon", "Quote", "Comma", "Period", "Slash", "Backslash",
  };
  const unsigned i = key.index;
  switch (key.group) {
    case KeyGroup::Letter:
      if (i < 26) return "Key" + std::string(1, static_cast<char>('A' + i));
      break;
    case KeyGroup::Digit:
      if (i < 10) return "Digit" + std::to_string(i);
      break;
    case KeyGroup::Function:
      if (i >= 1 && i <= 24) return "F" + std::to_string(i);
      break;
    case KeyGroup::Numpad:
      if (i < 10) return "Numpad" + std::to_string(i);
      break;
    case KeyGroup::Named:
      if (i < std::size(kNamed)) return std::string(kNamed[i]);
      break;
  }
  return std::nullopt;
}

unsigned modifier_bits(const Modifiers& modifiers) {
  return (modifiers.alt ? kAlt : 0u) | (modifiers.control ? kControl : 0u) | (modifiers.shift ? kShift : 0u) |
         (modifiers.super ? kSuper : 0u);
}

class WindowsGlobalKeys final : public GlobalKeys {
 public:
  WindowsGlobalKeys(PostToOwner post, KeyActivated on_activated)
      : post_(std::move(post)), on_activated_(std::move(on_activated)) {}

  // Separate from the constructor: the hot keys call back into this object from their threads.
  Result<> start() {
    auto keys = GlobalHotKeys::start([this](int slot, KeyState state) { hot_key(slot, state); });
    if (!keys.ok()) return keys.error();
    keys_ = std::move(keys).value();
    return {};
  }

  // The hot keys go first: after them no press arrives.
  ~WindowsGlobalKeys() override { keys_.reset(); }

  Result<KeyProbe> grab(GrabId id, const Shortcut& shortcut) override {
    const auto code = key_code(shortcut.key);
    const auto virtual_key = code ? win::virtual_key(*code) : std::nullopt;
    if (!virtual_key) return Error{"the key cannot be a global shortcut on Windows"};
    const int slot = free_slot();
    if (auto added = keys_->register_key(slot, HotKey{modifier_bits(shortcut.modifiers), *code}); !added.ok()) {
      return std::move(added).error();
    }
    {
      std::scoped_lock hold(lock_);
      slots_.emplace(slot, id);
    }
    return KeyProbe([key = static_cast<int>(*virtual_key)] { return (GetAsyncKeyState(key) & 0x8000) != 0; });
  }

  void ungrab(GrabId id) override {
    std::optional<int> slot;
    {
      std::scoped_lock hold(lock_);
      for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        if (it->second != id) continue;
        slot = it->first;
        slots_.erase(it);
        break;
      }
    }
    // It fails only for a slot already let go of or a hot-key window already gone: nothing is left to undo.
    if (slot) (void)keys_->unregister_key(*slot);
  }

 private:
  // The hot keys number their keys from a small range of their own; the lowest number not in use.
  int free_slot() {
    std::scoped_lock hold(lock_);
    int slot = 0;
    while (slots_.contains(slot)) ++slot;
    return slot;
  }

  // On a hot-key thread. The release is left to the probe, as on the other systems.
  void hot_key(int slot, KeyState state) {
    if (state != KeyState::Pressed) return;
    std::optional<GrabId> id;
    {
      std::scoped_lock hold(lock_);
      if (const auto found = slots_.find(slot); found != slots_.end()) id = found->second;
    }
    if (id) post_([on_activated = on_activated_, id = *id] { on_activated(id); });
  }

  PostToOwner post_;
  KeyActivated on_activated_;
  std::mutex lock_;
  std::map<int, GrabId> slots_;
  std::unique_ptr<GlobalHotKeys> keys_;
};

}  // namespace

Result<std::unique_ptr<GlobalKeys>> open_global_keys(PostToOwner post, KeyActivated on_activated) {
  auto keys = std::make_unique<WindowsGlobalKeys>(std::move(post), std::move(on_activated));
  if (auto started = keys->start(); !started.ok()) return std::move(started).error();
  return std::unique_ptr<GlobalKeys>(std::move(keys));
}

}  // namespace parlune::platform
