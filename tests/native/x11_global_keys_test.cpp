/*
 * Runs the X11 global-shortcut backend against a private Xvfb server, with a second xcb connection
 * acting as another program, so grabs can be seen from outside. PrivateDisplay starts the server
 * and sets DISPLAY, which is why the first test declares it before OtherClient and
 * open_global_keys connect. The other client probes each grab: an access error means the backend
 * holds that key and modifier combination, and zero means the key was free. The second test clears
 * or changes DISPLAY and WAYLAND_DISPLAY to check the message given when no X11 display is
 * reachable.
 */
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "platform/global_keys.h"
#include "services/global_shortcut/shortcut.h"

using parlune::platform::GlobalKeys;
using parlune::platform::KeyProbe;
using parlune::platform::open_global_keys;
using parlune::services::parse_shortcut;
using parlune::services::Shortcut;

namespace {

// A private Xvfb for the test; DISPLAY names it while it runs.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    // Without a pipe no server starts, and DISPLAY is left as it was.
    if (pipe(fds) != 0) return;
    pid_ = fork();
    // In the child, -displayfd makes Xvfb pick a free display number and write it to the pipe, so
    // runs in parallel do not collide. Server output goes to /dev/null, and the child exits with
    // 127 if exec fails.
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "64x64x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    // The parent closes its write end first, so the read below ends if the child dies without
    // writing.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    name_ = ":" + number;
    // Overwrites DISPLAY for the whole process, so later connections in the test reach this
    // server.
    setenv("DISPLAY", name_.c_str(), 1);
  }
  ~PrivateDisplay() {
    // pid_ stays -1 when the pipe or the fork failed, and then there is nothing to stop.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Waits for the server to exit, so its display number is free before the next test.
    waitpid(pid_, nullptr, 0);
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Another X client, as another program on the same desktop.
class OtherClient {
 public:
  // Takes the first screen's root window, where global key grabs are made.
  explicit OtherClient(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~OtherClient() { xcb_disconnect(c_); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  // The X error code of grabbing the key with these modifiers; 0 when the grab is ours.
  int grab(int kernel_code, std::uint16_t modifiers) {
    // Kernel key codes are X key codes minus 8, the offset of evdev keymaps. The checked request
    // lets any error be collected at once.
    const auto cookie = xcb_grab_key_checked(c_, 0, root_, modifiers, static_cast<xcb_keycode_t>(kernel_code + 8),
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // xcb_request_check gives a malloc'd error or null, so std::free releases it.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c_, cookie), &std::free);
    return error ? error->error_code : 0;
  }
  // Returns once the server has let go: a grab by another client after it then finds the key free.
  void ungrab(int kernel_code, std::uint16_t modifiers) {
    const auto cookie = xcb_ungrab_key_checked(c_, static_cast<xcb_keycode_t>(kernel_code + 8), root_, modifiers);
    std::free(xcb_request_check(c_, cookie));
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
};

Shortcut shortcut(const char* text) { return parse_shortcut(text).value(); }

std::unique_ptr<GlobalKeys> open_keys() {
  // Both callbacks do nothing, since these tests look only at the grabs the server records.
  auto opened = open_global_keys([](std::function<void()>) {}, [](parlune::platform::GrabId) {});
  if (!opened.ok()) ADD_FAILURE() << opened.error().message;
  return opened.ok() ? std::move(opened).value() : nullptr;
}

constexpr std::uint16_t kNumLock = XCB_MOD_MASK_2;  // where Xvfb's default keymap puts it

TEST(X11GlobalKeys, GrabsEveryLockCombinationAndRefusesAKeyHeldElsewhere) {
  PrivateDisplay display;
  OtherClient other(display.name());
  // The other client takes plain F7 first, so the backend's grab of F7 must fail.
  ASSERT_EQ(other.grab(KEY_F7, 0), 0);
  auto keys = open_keys();
  ASSERT_TRUE(keys);

  const auto refused = keys->grab(1, shortcut("F7"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "another program already uses it");
  // The lock combinations that did go through were given back.
  EXPECT_EQ(other.grab(KEY_F7, kNumLock), 0);

  const auto probe = keys->grab(2, shortcut("F8"));
  ASSERT_TRUE(probe.ok());
  // The returned probe is callable and reports false right after the grab.
  EXPECT_FALSE(probe.value()());
  // One shortcut must hold four grabs, without and with CapsLock and NumLock, so it works whatever
  // locks are on. Adding 0 turns the masks into int, so the list has one element type.
  for (const int locks : {0, XCB_MOD_MASK_LOCK + 0, kNumLock + 0, XCB_MOD_MASK_LOCK | kNumLock}) {
    EXPECT_EQ(other.grab(KEY_F8, static_cast<std::uint16_t>(locks)), XCB_ACCESS) << "locks " << locks;
  }
  EXPECT_EQ(other.grab(KEY_F8, XCB_MOD_MASK_SHIFT), 0) << "Shift+F8 is another shortcut";

  // Control on both sides of the keyboard, with Alt.
  ASSERT_TRUE(keys->grab(3, shortcut("Alt+Control")).ok());
  // A modifier-only shortcut grabs both Control keys, with Alt as the modifier.
  EXPECT_EQ(other.grab(KEY_LEFTCTRL, XCB_MOD_MASK_1), XCB_ACCESS);
  EXPECT_EQ(other.grab(KEY_RIGHTCTRL, XCB_MOD_MASK_1 | kNumLock), XCB_ACCESS);

  keys->ungrab(2);
  keys->ungrab(3);
  // After ungrab, the NumLock variant of F8 and right Control with Alt are free again.
  EXPECT_EQ(other.grab(KEY_F8, kNumLock), 0);
  EXPECT_EQ(other.grab(KEY_RIGHTCTRL, XCB_MOD_MASK_1), 0);

  other.ungrab(KEY_F7, 0);
  other.ungrab(KEY_F7, kNumLock);
  // Once the other client releases both F7 variants it held, the shortcut refused earlier can be
  // grabbed.
  EXPECT_TRUE(keys->grab(4, shortcut("F7")).ok());
}

TEST(X11GlobalKeys, SaysWhyWithoutAnX11Display) {
  const struct {
    const char* display;
    const char* wayland;
    const char* error;
  } cases[] = {
      {nullptr, "wayland-0", "global shortcuts need X11, and this Wayland session offers no X11 display"},
      {nullptr, nullptr, "global shortcuts need an X11 display, and none could be reached"},
      {":9999", nullptr, "global shortcuts need an X11 display, and none could be reached"},
  };
  for (const auto& c : cases) {
    // Each case sets or removes both variables; the :9999 case names a display where no server is
    // expected to listen.
    c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    c.wayland ? setenv("WAYLAND_DISPLAY", c.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    auto opened = open_global_keys([](std::function<void()>) {}, [](parlune::platform::GrabId) {});
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, c.error);
  }
  // WAYLAND_DISPLAY is removed afterwards, while DISPLAY keeps the last case's value.
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
