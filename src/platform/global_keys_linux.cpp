// Global shortcuts on X11: passive key grabs on the root window through a connection of our own,
// read on a thread of its own. A press hands the keyboard straight back (so typing while the
// shortcut is held reaches the focused window); the release is then found by polling the keymap.
#include <X11/keysym.h>
#include <linux/input-event-codes.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/global_keys.h"

namespace parlune::platform {
namespace {

using platform::Key;
using platform::KeyGroup;
using platform::NamedKey;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The kernel's key numbers. Linux X servers number keys the same plus 8, and the browser names
// keys (the names the page sends) from those same numbers, so a name stays one physical key on
// every layout.
std::vector<int> kernel_codes(Key key) {
  static constexpr std::array<int, 26> kLetters{KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                                KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                                KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
  static constexpr std::array<int, 10> kDigits{KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
  static constexpr std::array<int, 10> kNumpad{KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                               KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
  static constexpr std::array<std::array<int, 2>, 23> kNamed{{
      {KEY_SPACE, 0}, {KEY_CAPSLOCK, 0}, {KEY_GRAVE, 0}, {KEY_TAB, 0}, {KEY_INSERT, 0}, {KEY_DELETE, 0},
      {KEY_HOME, 0}, {KEY_END, 0}, {KEY_PAGEUP, 0}, {KEY_PAGEDOWN, 0}, {KEY_MINUS, 0}, {KEY_EQUAL, 0},
      {KEY_LEFTBRACE, 0}, {KEY_RIGHTBRACE, 0}, {KEY_SEMICOLON, 0}, {KEY_APOSTROPHE, 0}, {KEY_COMMA, 0},
      {KEY_DOT, 0}, {KEY_SLASH, 0}, {KEY_BACKSLASH, 0}, {KEY_LEFTSHIFT, KEY_RIGHTSHIFT},
      {KEY_LEFTCTRL, KEY_RIGHTCTRL}, {KEY_LEFTALT, KEY_RIGHTALT},
  }};
  static_assert(static_cast<std::size_t>(NamedKey::Alt) + 1 == kNamed.size());
  const std::size_t i = key.index;
  switch (key.group) {
    case KeyGroup::Letter:
      if (i < kLetters.size()) return {kLetters[i]};
      break;
    case KeyGroup::Digit:
      if (i < kDigits.size()) return {kDigits[i]};
      break;
    case KeyGroup::Function:
      if (i >= 1 && i <= 10) return {KEY_F1 + key.index - 1};
      if (i == 11 || i == 12) return {KEY_F11 + key.index - 11};
      if (i >= 13 && i <= 24) return {KEY_F13 + key.index - 13};
      break;
    case KeyGroup::Numpad:
      if (i < kNumpad.size()) return {kNumpad[i]};
      break;
    case KeyGroup::Named:
      if (i < kNamed.size()) {
        std::vector<int> out{kNamed[i][0]};
        if (kNamed[i][1] != 0) out.push_back(kNamed[i][1]);
        return out;
      }
      break;
  }
  return {};
}
constexpr int kKernelToX = 8;

struct ModifierMasks {
  std::uint16_t alt = XCB_MOD_MASK_1;
  std::uint16_t super = XCB_MOD_MASK_4;
  std::uint16_t num_lock = 0;
  std::uint16_t scroll_lock = 0;
};

// Which modifier bits Alt, Super, Num Lock and Scroll Lock are on in the current keymap.
ModifierMasks read_modifier_masks(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  Reply<xcb_get_keyboard_mapping_reply_t> keymap(
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
  Reply<xcb_get_modifier_mapping_reply_t> modmap(
      xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
  ModifierMasks masks;
  if (!keymap || !modmap || keymap->keysyms_per_keycode == 0) return masks;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keymap.get());
  const int syms_length = xcb_get_keyboard_mapping_keysyms_length(keymap.get());
  const int per_keycode = keymap->keysyms_per_keycode;
  const auto produces = [&](xcb_keycode_t keycode, xcb_keysym_t sym) {
    const int row = (keycode - setup->min_keycode) * per_keycode;
    if (keycode < setup->min_keycode || row + per_keycode > syms_length) return false;
    return std::find(syms + row, syms + row + per_keycode, sym) != syms + row + per_keycode;
  };
  const xcb_keycode_t* mod_keys = xcb_get_modifier_mapping_keycodes(modmap.get());
  const auto mask_of = [&](xcb_keysym_t sym) -> std::uint16_t {
    for (int mod = 0; mod < 8; ++mod) {
      for (int k = 0; k < modmap->keycodes_per_modifier; ++k) {
        const xcb_keycode_t keycode = mod_keys[mod * modmap->keycodes_per_modifier + k];
        if (keycode != 0 && produces(keycode, sym)) return static_cast<std::uint16_t>(1u << mod);
      }
    }
    return 0;
  };
  if (const auto alt = mask_of(XK_Alt_L)) masks.alt = alt;
  if (const auto super = mask_of(XK_Super_L)) masks.super = super;
  masks.num_lock = mask_of(XK_Num_Lock);
  masks.scroll_lock = mask_of(XK_Scroll_Lock);
  return masks;
}

// Every combination of the lock modifiers, so that a lit Caps, Num or Scroll Lock does not hide
// the shortcut.
std::vector<std::uint16_t> lock_combinations(const ModifierMasks& masks) {
  std::vector<std::uint16_t> out{0};
  for (const std::uint16_t lock : {std::uint16_t{XCB_MOD_MASK_LOCK}, masks.num_lock, masks.scroll_lock}) {
    if (lock == 0 || std::find(out.begin(), out.end(), lock) != out.end()) continue;
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint16_t>(out[i] | lock));
  }
  return out;
}

class X11GlobalKeys final : public GlobalKeys {
 public:
  X11GlobalKeys(std::shared_ptr<xcb_connection_t> connection, xcb_window_t root, PostToOwner post,
                KeyActivated on_activated)
      : connection_(std::move(connection)),
        root_(root),
        wake_(xcb_generate_id(connection_.get())),
        post_(std::move(post)),
        on_activated_(std::move(on_activated)) {
    xcb_connection_t* c = connection_.get();
    // Unmapped and never seen: only the stop message is sent to it.
    xcb_create_window(c, 0, wake_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(c);
    reader_ = std::thread([this] { read_events(); });
  }

  ~X11GlobalKeys() override {
    xcb_client_message_event_t stop{};
    stop.response_type = XCB_CLIENT_MESSAGE;
    stop.format = 32;
    stop.window = wake_;
    xcb_send_event(connection_.get(), 0, wake_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
    xcb_flush(connection_.get());
    reader_.join();
  }

  X11GlobalKeys(const X11GlobalKeys&) = delete;
  X11GlobalKeys& operator=(const X11GlobalKeys&) = delete;

  Result<KeyProbe> grab(GrabId id, const Shortcut& shortcut) override {
    xcb_connection_t* c = connection_.get();
    const xcb_setup_t* setup = xcb_get_setup(c);
    Grab grab;
    for (const int code : kernel_codes(shortcut.key)) {
      const int keycode = code + kKernelToX;
      if (keycode >= setup->min_keycode && keycode <= setup->max_keycode) {
        grab.keycodes.push_back(static_cast<xcb_keycode_t>(keycode));
      }
    }
    if (grab.keycodes.empty()) return Error{"the key is not on this keyboard"};
    const ModifierMasks masks = read_modifier_masks(c);
    const auto& m = shortcut.modifiers;
    grab.modifiers = static_cast<std::uint16_t>((m.shift ? XCB_MOD_MASK_SHIFT : 0) | (m.control ? XCB_MOD_MASK_CONTROL : 0) |
                                                (m.alt ? masks.alt : 0) | (m.super ? masks.super : 0));
    grab.locks = lock_combinations(masks);
    grab.ignored = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | masks.num_lock | masks.scroll_lock);

    std::vector<xcb_void_cookie_t> cookies;
    for (const auto keycode : grab.keycodes) {
      for (const auto lock : grab.locks) {
        // The keyboard stays frozen from the press until the reader hands it back: keys typed
        // meanwhile wait in the server for the focused window instead of coming to us and being lost.
        cookies.push_back(xcb_grab_key_checked(c, 0, root_, static_cast<std::uint16_t>(grab.modifiers | lock), keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
      }
    }
    std::uint8_t refusal = 0;
    for (const auto cookie : cookies) {
      // The error of this one request: a per-connection answer, unlike Xlib's process-wide handler.
      if (Reply<xcb_generic_error_t> error{xcb_request_check(c, cookie)}; error && refusal == 0) {
        refusal = error->error_code;
      }
    }
    if (refusal != 0) {
      release(grab);
      if (refusal == XCB_ACCESS) return Error{"another program already uses it"};
      return Error{"the X server refused it (error " + std::to_string(refusal) + ")"};
    }
    KeyProbe probe = [connection = connection_, keycodes = grab.keycodes] {
      xcb_connection_t* conn = connection.get();
      Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(conn, xcb_query_keymap(conn), nullptr));
      // Without an answer the key counts as up: a shortcut must not stay held forever.
      if (!keymap) return false;
      return std::any_of(keycodes.begin(), keycodes.end(), [&](xcb_keycode_t k) {
        return (keymap->keys[k / 8] & (1u << (k % 8))) != 0;
      });
    };
    grabs_.emplace(id, std::move(grab));
    return probe;
  }

  void ungrab(GrabId id) override {
    const auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    release(it->second);
    grabs_.erase(it);
  }

 private:
  struct Grab {
    std::vector<xcb_keycode_t> keycodes;
    std::uint16_t modifiers = 0;
    std::vector<std::uint16_t> locks;
    std::uint16_t ignored = 0;  // the lock bits, which any press may carry
  };

  void release(const Grab& grab) {
    for (const auto keycode : grab.keycodes) {
      for (const auto lock : grab.locks) {
        xcb_ungrab_key(connection_.get(), keycode, root_, static_cast<std::uint16_t>(grab.modifiers | lock));
      }
    }
    // A round trip: once this returns, the server has let go and another program may take the key.
    std::free(xcb_get_input_focus_reply(connection_.get(), xcb_get_input_focus(connection_.get()), nullptr));
  }

  // On the reader thread.
  void read_events() {
    xcb_connection_t* c = connection_.get();
    while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
      const auto type = event->response_type & 0x7f;
      if (type == XCB_CLIENT_MESSAGE && reinterpret_cast<xcb_client_message_event_t*>(event.get())->window == wake_) {
        return;
      }
      if (type != XCB_KEY_PRESS) continue;
      const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event.get());
      xcb_ungrab_keyboard(c, press->time);
      xcb_flush(c);
      post_([this, keycode = press->detail, state = press->state] { dispatch(keycode, state); });
    }
  }

  // On the owner's thread.
  void dispatch(xcb_keycode_t keycode, std::uint16_t state) {
    for (const auto& [id, grab] : grabs_) {
      const bool same_key = std::find(grab.keycodes.begin(), grab.keycodes.end(), keycode) != grab.keycodes.end();
      if (same_key && (state & 0xff & ~grab.ignored) == grab.modifiers) return on_activated_(id);
    }
  }

  std::shared_ptr<xcb_connection_t> connection_;
  xcb_window_t root_;
  xcb_window_t wake_;
  PostToOwner post_;
  KeyActivated on_activated_;
  std::map<GrabId, Grab> grabs_;  // owner's thread only
  std::thread reader_;
};

}  // namespace

Result<std::unique_ptr<GlobalKeys>> open_global_keys(PostToOwner post, KeyActivated on_activated) {
  int screen_number = 0;
  std::shared_ptr<xcb_connection_t> connection(xcb_connect(nullptr, &screen_number), xcb_disconnect);
  if (xcb_connection_has_error(connection.get())) {
    if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("DISPLAY")) {
      return Error{"global shortcuts need X11, and this Wayland session offers no X11 display"};
    }
    return Error{"global shortcuts need an X11 display, and none could be reached"};
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return Error{"global shortcuts need an X11 screen, and the display has none"};
  return std::unique_ptr<GlobalKeys>(
      std::make_unique<X11GlobalKeys>(std::move(connection), screens.data->root, std::move(post), std::move(on_activated)));
}

}  // namespace parlune::platform
