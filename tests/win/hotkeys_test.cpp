// Global hot keys, pressed and released through the system's input queue.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/global_keys.h"
#include "platform/win/hot_keys.h"
#include "platform/win/virtual_keys.h"

using parlune::platform::GlobalHotKeys;
using parlune::platform::HotKey;
using parlune::platform::KeyState;

namespace {

// Defaulted equality lets whole vectors of events be compared in one expectation.
struct Event {
  int id;
  KeyState state;
  bool operator==(const Event&) const = default;
};

// Collects the reported key events under a lock, so that the hot-key callback and the test's own
// thread can both reach them.
class Events {
 public:
  void add(int id, KeyState state) {
    std::scoped_lock hold(lock_);
    events_.push_back({id, state});
    // Wakes any wait_for caller so it can check its count again.
    changed_.notify_all();
  }
  // The events once there are count of them, or what came within a generous wait.
  std::vector<Event> wait_for(std::size_t count) {
    std::unique_lock hold(lock_);
    // Gives up after 60 seconds and returns what arrived, so a missing event fails the comparison
    // instead of hanging the test; the copy is taken under the lock.
    changed_.wait_for(hold, std::chrono::seconds(60), [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// Puts one key event into the system's input queue with SendInput, as if the key were pressed or
// released on a keyboard.
void send_key(WORD virtual_key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  // No flags means a key press; KEYEVENTF_KEYUP makes it a release.
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  // A failed ASSERT in this helper returns only from the helper, and the test goes on.
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

TEST(GlobalHotKeys, ReportsThePressAndThenTheReleaseOfTheHeldKey) {
  Events events;
  auto keys = GlobalHotKeys::start([&](int id, KeyState state) { events.add(id, state); });
  ASSERT_TRUE(keys.ok()) << keys.error().message;
  // Id 7 for F8 with no modifiers.
  ASSERT_TRUE(keys.value()->register_key(7, HotKey{0, "F8"}).ok());

  send_key(VK_F8, true);
  EXPECT_EQ(events.wait_for(1), (std::vector<Event>{{7, KeyState::Pressed}}));
  // Held across several polls: still only the press.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // One event is already there, so wait_for returns at once; the count shows that holding the key
  // produced no second press.
  EXPECT_EQ(events.wait_for(1).size(), 1u);
  send_key(VK_F8, false);
  // The release follows the press, with the same id.
  EXPECT_EQ(events.wait_for(2), (std::vector<Event>{{7, KeyState::Pressed}, {7, KeyState::Released}}));

  // A second press of the same key is reported again.
  send_key(VK_F8, true);
  send_key(VK_F8, false);
  // A second press and release add two more events: four in all.
  EXPECT_EQ(events.wait_for(4).size(), 4u);
}

TEST(GlobalHotKeys, AnUnregisteredKeyIsNoLongerReported) {
  Events events;
  auto keys = GlobalHotKeys::start([&](int id, KeyState state) { events.add(id, state); });
  ASSERT_TRUE(keys.ok());
  ASSERT_TRUE(keys.value()->register_key(1, HotKey{0, "F9"}).ok());
  ASSERT_TRUE(keys.value()->register_key(2, HotKey{0, "F10"}).ok());
  // Id 1 is dropped before any key is sent, so F9's press and release should report nothing.
  ASSERT_TRUE(keys.value()->unregister_key(1).ok());
  send_key(VK_F9, true);
  send_key(VK_F9, false);
  send_key(VK_F10, true);
  send_key(VK_F10, false);
  // Only id 2's pair arrives; F9 was sent first, so events for it would have come before these.
  EXPECT_EQ(events.wait_for(2), (std::vector<Event>{{2, KeyState::Pressed}, {2, KeyState::Released}}));
  // A second unregister of the same id fails, since nothing is registered under it any more.
  EXPECT_FALSE(keys.value()->unregister_key(1).ok());
}

TEST(GlobalHotKeys, RefusesKeysItCannotBindAndKeysAlreadyTaken) {
  auto keys = GlobalHotKeys::start([](int, KeyState) {});
  auto other = GlobalHotKeys::start([](int, KeyState) {});
  ASSERT_TRUE(keys.ok() && other.ok());
  ASSERT_TRUE(keys.value()->register_key(1, HotKey{parlune::platform::kControl, "KeyK"}).ok());
  // An id already in use is refused even for a different key.
  EXPECT_FALSE(keys.value()->register_key(1, HotKey{0, "F11"}).ok()) << "id in use";
  // A second instance asks for the same combination the first one holds.
  const auto taken = other.value()->register_key(1, HotKey{parlune::platform::kControl, "KeyK"});
  ASSERT_FALSE(taken.ok());
  // 1409 is the Windows error code for a hot key already registered, carried in the message.
  EXPECT_NE(taken.error().message.find("(1409)"), std::string::npos) << taken.error().message;
  // ArrowUp has no virtual-key mapping (see the table test below), so it cannot be bound.
  EXPECT_FALSE(keys.value()->register_key(2, HotKey{0, "ArrowUp"}).ok());
  // Windows takes application hot-key ids only from 0 to 0xBFFF, so 0xC000 is refused.
  EXPECT_FALSE(keys.value()->register_key(0xC000, HotKey{0, "F12"}).ok());
}

// The seam the global shortcuts service opens, the same on every system: a press reported as the
// grab's id through the owner's queue, and a probe that sees the key go up.
TEST(GlobalKeys, ReportsAPressOfAGrabAndProbesItsKey) {
  using namespace parlune::platform;
  Events events;
  // The runner does the work at once on the calling thread, and each press is recorded as its grab
  // id with a Pressed state.
  auto opened = open_global_keys([](std::function<void()> work) { work(); },
                                 [&](GrabId id) { events.add(static_cast<int>(id), KeyState::Pressed); });
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  auto& keys = *opened.value();
  const Shortcut control_f7{Modifiers{.control = true}, Key{KeyGroup::Function, 7}};
  // A grab returns a probe that tells whether the grabbed combination is held right now.
  auto probe = keys.grab(1000041, control_f7);
  ASSERT_TRUE(probe.ok()) << probe.error().message;
  // Nothing has been pressed yet.
  EXPECT_FALSE(probe.value()());

  send_key(VK_CONTROL, true);
  send_key(VK_F7, true);
  EXPECT_EQ(events.wait_for(1), (std::vector<Event>{{1000041, KeyState::Pressed}}));
  // While both keys are still down, the probe says held.
  EXPECT_TRUE(probe.value()());
  send_key(VK_F7, false);
  send_key(VK_CONTROL, false);
  // The release reaches the probe asynchronously, so it is polled until it reports up or the
  // 60-second deadline passes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (probe.value()() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_FALSE(probe.value()());

  // Another holder of the key is refused until this one lets it go.
  auto other = open_global_keys([](std::function<void()> work) { work(); }, [](GrabId) {});
  ASSERT_TRUE(other.ok());
  const auto taken = other.value()->grab(7, control_f7);
  ASSERT_FALSE(taken.ok());
  EXPECT_NE(taken.error().message.find("(1409)"), std::string::npos) << taken.error().message;
  // Ungrabbing frees the system binding, which is what lets the other holder take the same
  // combination.
  keys.ungrab(1000041);
  EXPECT_TRUE(other.value()->grab(7, control_f7).ok());

  // Windows binds no modifier key alone.
  EXPECT_FALSE(keys.grab(2, Shortcut{Modifiers{}, Key{KeyGroup::Named, static_cast<std::uint8_t>(NamedKey::Shift)}}).ok());
}

TEST(VirtualKeys, MapsTheCodesThatCanBeAPushToTalkKey) {
  using parlune::platform::win::virtual_key;
  // Letters and digits map to their own uppercase characters, the rest to named virtual-key
  // constants.
  const std::vector<std::pair<const char*, unsigned>> known{
      {"KeyA", 'A'},       {"KeyZ", 'Z'},          {"Digit0", '0'},        {"Digit7", '7'},
      {"F1", VK_F1},       {"F8", VK_F8},          {"F24", VK_F24},        {"Numpad0", VK_NUMPAD0},
      {"Numpad9", VK_NUMPAD9}, {"Space", VK_SPACE}, {"CapsLock", VK_CAPITAL}, {"Backquote", VK_OEM_3},
      {"Minus", VK_OEM_MINUS}, {"Backslash", VK_OEM_5}, {"PageDown", VK_NEXT}, {"Quote", VK_OEM_7}};
  for (const auto& [code, key] : known) EXPECT_EQ(virtual_key(code), key) << code;
  // Rejected: empty or incomplete names, lower case, F0 and F25 out of range, a leading zero,
  // Numpad10, and keys with no mapping.
  for (const char* code : {"", "Key", "Keya", "KeyAB", "F0", "F25", "F08", "Numpad10", "ArrowUp", "Escape", "f8"})
    EXPECT_EQ(virtual_key(code), std::nullopt) << code;
}

}  // namespace
