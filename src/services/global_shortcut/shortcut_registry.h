#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/global_keys.h"
#include "services/global_shortcut/shortcut.h"

namespace parlune::services {

enum class KeyEdge { Pressed, Released };

// Push-to-talk needs one key. Grabbing more would let a script in the page take typing meant for
// other programs, so the whole program holds at most this many at a time.
inline constexpr std::size_t kMaxShortcuts = 2;

// The registered global shortcuts and their press state: one Pressed per physical press (the
// repeats of a held key are dropped) and one Released when the key is seen up. Lives on one
// thread, the owner's; the OS seam and the release watches report back to it there.
class ShortcutRegistry {
 public:
  // Opens the OS seam at the first registration; presses go to the KeyActivated it is given.
  using OpenKeys = std::function<std::variant<std::unique_ptr<platform::GlobalKeys>, std::string>(platform::KeyActivated)>;
  // Starts watching one press (a ReleaseWatch); the watch calls `on_up` on the owner's thread,
  // and dropping the handle ends it.
  using WatchRelease = std::function<std::shared_ptr<void>(platform::KeyProbe, std::function<void()> on_up)>;
  // A press or release for the page's callback channel of the registration.
  using Notify = std::function<void(double channel, const std::string& shortcut, KeyEdge)>;

  ShortcutRegistry(OpenKeys open_keys, WatchRelease watch_release, Notify notify);

  // All or nothing: on an error (a malformed or doubled shortcut, one past kMaxShortcuts, a grab
  // the system refuses) none of `shortcuts` is registered. The error text otherwise.
  std::optional<std::string> add(const std::vector<std::string>& shortcuts, double channel);
  // Shortcuts that are not registered are skipped; only a malformed one is an error.
  std::optional<std::string> remove(const std::vector<std::string>& shortcuts);
  void remove_all();
  std::variant<bool, std::string> contains(const std::string& shortcut) const;

 private:
  struct Entry {
    Shortcut shortcut;
    std::string text;  // as the page wrote it, echoed in its events
    double channel;
    platform::KeyProbe is_down;
    std::shared_ptr<void> held;  // the release watch, while the key is down
  };

  void activated(platform::GrabId id);
  void released(platform::GrabId id);
  std::map<platform::GrabId, Entry>::const_iterator find(const Shortcut& shortcut) const;

  OpenKeys open_keys_;
  WatchRelease watch_release_;
  Notify notify_;
  std::unique_ptr<platform::GlobalKeys> keys_;
  // After keys_, so the release watches in it, which probe through keys_, end first.
  std::map<platform::GrabId, Entry> entries_;
  platform::GrabId next_id_ = 1;
};

}  // namespace parlune::services
