#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "services/global_shortcut/release_watch.h"
#include "services/global_shortcut/shortcut_registry.h"

using parlune::platform::GlobalKeys;
using parlune::platform::GrabId;
using parlune::platform::KeyActivated;
using parlune::platform::KeyProbe;
using parlune::services::KeyEdge;
using parlune::services::ReleaseWatch;
using parlune::services::Shortcut;
using parlune::services::ShortcutRegistry;

namespace {

// What a refused call said; one that went through reads "(done)".
std::string said(const parlune::Result<>& outcome) { return outcome.ok() ? "(done)" : outcome.error().message; }

// The OS seam: grabs by id, refuses the keys another program "holds", presses on demand.
struct FakeSystem {
  std::map<GrabId, Shortcut> grabbed;
  std::set<GrabId> ungrabbed;
  std::vector<Shortcut> taken_elsewhere;
  KeyActivated press;
  int opened = 0;
  bool can_open = true;
};

class FakeKeys final : public GlobalKeys {
 public:
  explicit FakeKeys(FakeSystem& system) : system_(system) {}
  parlune::Result<KeyProbe> grab(GrabId id, const Shortcut& shortcut) override {
    for (const auto& other : system_.taken_elsewhere) {
      if (other == shortcut) return parlune::Error{"another program already uses it"};
    }
    system_.grabbed.emplace(id, shortcut);
    return KeyProbe([] { return true; });
  }
  void ungrab(GrabId id) override {
    system_.grabbed.erase(id);
    system_.ungrabbed.insert(id);
  }

 private:
  FakeSystem& system_;
};

struct Event {
  double channel;
  std::string shortcut;
  KeyEdge edge;
  bool operator==(const Event&) const = default;
};

class Registry : public ::testing::Test {
 protected:
  // Watches that the test ends by hand, as the real one does when its probe sees the key up.
  std::vector<std::function<void()>> key_up;
  int live_watches = 0;
  std::vector<Event> events;
  FakeSystem system;
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  ShortcutRegistry registry{
      [this](KeyActivated press) -> parlune::Result<std::unique_ptr<GlobalKeys>> {
        ++system.opened;
        if (!system.can_open) return parlune::Error{"global shortcuts need an X11 display"};
        system.press = std::move(press);
        return std::unique_ptr<GlobalKeys>(std::make_unique<FakeKeys>(system));
      },
      [this](KeyProbe, std::function<void()> on_up) {
        key_up.push_back(std::move(on_up));
        ++live_watches;
        return std::shared_ptr<void>(new int(0), [this](void* p) {
          delete static_cast<int*>(p);
          --live_watches;
        });
      },
      [this](double channel, const std::string& shortcut, KeyEdge edge) { events.push_back({channel, shortcut, edge}); },
      [this] { return now; }};

  GrabId id_of(const std::string& text) {
    const auto parsed = parlune::services::parse_shortcut(text).value();
    for (const auto& [id, s] : system.grabbed) {
      if (s == parsed) return id;
    }
    ADD_FAILURE() << text << " is not grabbed";
    return 0;
  }
};

TEST_F(Registry, GivesOnePressedPerHoldAndOneReleased) {
  ASSERT_TRUE(registry.add({"F8"}, 7).ok());
  const GrabId f8 = id_of("F8");
  for (int repeat = 0; repeat < 5; ++repeat) system.press(f8);
  EXPECT_EQ(events, (std::vector<Event>{{7, "F8", KeyEdge::Pressed}}));
  ASSERT_EQ(key_up.size(), 1u);
  key_up[0]();
  key_up[0]();  // a late second report of the same release
  EXPECT_EQ(events, (std::vector<Event>{{7, "F8", KeyEdge::Pressed}, {7, "F8", KeyEdge::Released}}));
  EXPECT_EQ(live_watches, 0);
  system.press(f8);
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(events.back(), (Event{7, "F8", KeyEdge::Pressed}));
}

TEST_F(Registry, RegistersAllOrNothing) {
  system.taken_elsewhere.push_back(parlune::services::parse_shortcut("Ctrl+F9").value());
  EXPECT_EQ(said(registry.add({"F8", "Ctrl+F9"}, 1)), "cannot register shortcut \"Ctrl+F9\": another program already uses it");
  EXPECT_TRUE(system.grabbed.empty());
  EXPECT_EQ(registry.contains("F8").value(), false);
  EXPECT_EQ(said(registry.add({"F8", "Bogus"}, 1)), "shortcut \"Bogus\": unknown key \"Bogus\"");
  EXPECT_EQ(said(registry.add({"F8", "f8"}, 1)), "shortcut \"f8\" is already registered");
  EXPECT_TRUE(system.grabbed.empty());

  ASSERT_TRUE(registry.add({"Shift+F8"}, 1).ok());
  EXPECT_EQ(said(registry.add({"shift + f8"}, 2)), "shortcut \"shift + f8\" is already registered");
  EXPECT_EQ(registry.contains("SHIFT+F8").value(), true);
  EXPECT_EQ(registry.contains("Shift+").error().message, "shortcut \"Shift+\" has an empty part");
}

TEST_F(Registry, OpensTheSystemKeysOnceAndReportsWhyNot) {
  system.can_open = false;
  EXPECT_EQ(said(registry.add({"F8"}, 1)), "global shortcuts need an X11 display");
  system.can_open = true;
  EXPECT_TRUE(registry.add({"F8"}, 1).ok());
  EXPECT_TRUE(registry.add({"F9"}, 1).ok());
  EXPECT_EQ(system.opened, 2);
}

TEST_F(Registry, RemovedShortcutsStopReporting) {
  ASSERT_TRUE(registry.add({"F8", "F9"}, 3).ok());
  const GrabId f8 = id_of("F8"), f9 = id_of("F9");
  system.press(f8);
  ASSERT_EQ(live_watches, 1);
  // Unknown ones are skipped; removing a held shortcut ends its watch without a Released.
  EXPECT_TRUE(registry.remove({"f8", "F10"}).ok());
  EXPECT_EQ(live_watches, 0);
  key_up[0]();
  system.press(f8);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(system.ungrabbed, (std::set<GrabId>{f8}));
  EXPECT_EQ(said(registry.remove({"F11", "Nope"})), "shortcut \"Nope\": unknown key \"Nope\"");
  ASSERT_TRUE(registry.add({"Alt+Q"}, 3).ok());
  const GrabId alt_q = id_of("Alt+Q");

  system.press(f9);
  registry.remove_all();
  EXPECT_TRUE(system.grabbed.empty());
  EXPECT_EQ(system.ungrabbed, (std::set<GrabId>{f8, f9, alt_q}));
  EXPECT_EQ(live_watches, 0);
  system.press(alt_q);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(registry.contains("F9").value(), false);
}

// A page that grabs every key would read what the user types into other programs.
TEST_F(Registry, HoldsAtMostTwoShortcutsAndRefusesMoreWhole) {
  const std::string too_many = "too many shortcuts: at most 2 can be registered at a time";
  EXPECT_EQ(said(registry.add({"A", "B", "C"}, 1)), too_many);
  EXPECT_EQ(system.opened, 0);
  ASSERT_TRUE(registry.add({"F8"}, 1).ok());
  EXPECT_EQ(said(registry.add({"F9", "Ctrl+F9"}, 2)), too_many);
  EXPECT_EQ(system.grabbed.size(), 1u);
  EXPECT_EQ(registry.contains("F9").value(), false);

  ASSERT_TRUE(registry.add({"Ctrl+F9"}, 2).ok());
  EXPECT_EQ(said(registry.add({"Space"}, 3)), too_many);
  EXPECT_EQ(system.grabbed.size(), 2u);
  // A removal frees its place, and so does a fresh start after the page reloads.
  ASSERT_TRUE(registry.remove({"F8"}).ok());
  EXPECT_TRUE(registry.add({"Space"}, 3).ok());
  registry.remove_all();
  EXPECT_TRUE(registry.add({"F8", "Shift+Alt+P"}, 4).ok());
  EXPECT_EQ(system.grabbed.size(), 2u);
}

// Walking the keyboard a key at a time would sample what the person types elsewhere.
TEST_F(Registry, LetsShortcutsChangeOnlyAsOftenAsAPersonChangesTheirKey) {
  using std::chrono::seconds;
  const std::string too_fast = "shortcuts change too fast: at most 6 new shortcuts can be registered in 60 seconds";
  const auto swap_to = [&](const std::string& key) {
    registry.remove_all();
    return registry.add({key}, 1);
  };
  // Six new keys within a minute are fine, the seventh is not, nor a pair holding one more.
  for (const char* key : {"A", "B", "C", "D", "E", "F"}) {
    ASSERT_TRUE(swap_to(key).ok()) << key;
    now += seconds(1);
  }
  EXPECT_EQ(said(swap_to("G")), too_fast);
  EXPECT_EQ(said(registry.add({"A", "G"}, 1)), too_fast);
  EXPECT_TRUE(system.grabbed.empty());
  EXPECT_EQ(registry.contains("G").value(), false);
  // A key held within the minute comes back freely: push-to-talk re-binds its key.
  EXPECT_TRUE(swap_to("C").ok());
  EXPECT_TRUE(registry.add({"E"}, 2).ok());
  // A page reload does not start the count again.
  registry.remove_all();
  EXPECT_EQ(said(registry.add({"G"}, 1)), too_fast);
  // Once the first of the six is a minute old, one new key may come.
  now += seconds(60 - 6);
  EXPECT_TRUE(swap_to("G").ok());
  EXPECT_EQ(said(swap_to("H")), too_fast);
  // A minute after the last change every key is new again, and six may come.
  now += seconds(61);
  for (const char* key : {"H", "I", "J", "K", "L", "M"}) ASSERT_TRUE(swap_to(key).ok()) << key;
  EXPECT_EQ(said(swap_to("N")), too_fast);
}

TEST(ReleaseWatchThread, ReportsOnceWhenTheKeyGoesUp) {
  std::atomic<int> polls = 0;
  std::atomic<int> ups = 0;
  {
    ReleaseWatch watch([&] { return ++polls < 3; }, [&] { ++ups; });
    while (ups == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(ups, 1);
}

TEST(ReleaseWatchThread, EndsWithoutAReportWhenStopped) {
  std::atomic<int> ups = 0;
  std::atomic<bool> polled = false;
  {
    ReleaseWatch watch([&] { return polled = true; }, [&] { ++ups; });
    while (!polled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ups, 0);
}

}  // namespace
