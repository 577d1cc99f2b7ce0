#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/global_keys.h"
#include "services/global_shortcut/shortcut.h"

namespace parlune::services {

enum class KeyEdge { Pressed, Released };

// Push-to-talk needs one key. Grabbing more would let a script in the page take typing meant for
// other programs, so the whole program holds at most this many at a time.
inline constexpr std::size_t kMaxShortcuts = 2;

// A page that could change its shortcuts freely could walk the keyboard, holding each key for a
// moment, and so learn which letters a person types into other programs. A person changes their
// push-to-talk key a few times a minute at most: at most this many shortcuts that were not held
// in the last kShortcutWindow may be registered within it. Registering one held in that window
// again is free (push-to-talk re-binds its key when a room opens).
inline constexpr std::size_t kMaxNewShortcutsPerWindow = 6;
inline constexpr std::chrono::seconds kShortcutWindow{60};

// The registered global shortcuts and their press state: one Pressed per physical press (the
// repeats of a held key are dropped) and one Released when the key is seen up. Lives on one
// thread, the owner's; the OS seam and the release watches report back to it there.
class ShortcutRegistry {
 public:
  // Opens the OS seam at the first registration; presses go to the KeyActivated it is given.
  using OpenKeys = std::function<Result<std::unique_ptr<platform::GlobalKeys>>(platform::KeyActivated)>;
  // Starts watching one press (a ReleaseWatch); the watch calls `on_up` on the owner's thread,
  // and dropping the handle ends it.
  using WatchRelease = std::function<std::shared_ptr<void>(platform::KeyProbe, std::function<void()> on_up)>;
  // A press or release for the page's callback channel of the registration.
  using Notify = std::function<void(double channel, const std::string& shortcut, KeyEdge)>;

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  ShortcutRegistry(OpenKeys open_keys, WatchRelease watch_release, Notify notify,
                   Clock now = [] { return std::chrono::steady_clock::now(); });

  // All or nothing: on an error (a malformed or doubled shortcut, one past kMaxShortcuts or past
  // kMaxNewShortcutsPerWindow, a grab the system refuses) none of `shortcuts` is registered.
  Result<> add(const std::vector<std::string>& shortcuts, double channel);
  // Shortcuts that are not registered are skipped; only a malformed one is an error.
  Result<> remove(const std::vector<std::string>& shortcuts);
  void remove_all();
  Result<bool> contains(const std::string& shortcut) const;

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

  // The shortcuts registered within the last kShortcutWindow, each with its latest registration.
  struct Recent {
    Shortcut shortcut;
    std::chrono::steady_clock::time_point at;
  };
  Result<> check_rate(const std::vector<Shortcut>& shortcuts);
  void note_registered(const std::vector<Shortcut>& shortcuts);

  OpenKeys open_keys_;
  WatchRelease watch_release_;
  Notify notify_;
  Clock now_;
  std::deque<Recent> recent_;
  std::unique_ptr<platform::GlobalKeys> keys_;
  // After keys_, so the release watches in it, which probe through keys_, end first.
  std::map<platform::GrabId, Entry> entries_;
  platform::GrabId next_id_ = 1;
};

}  // namespace parlune::services
