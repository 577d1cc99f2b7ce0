/*
 * Registers system-wide hot keys on a hidden message window's thread and reports both press and
 * release. register_key and unregister_key queue a request, then send a message so that the window
 * thread performs it. WM_HOTKEY then arrives on that thread: the handler gets Pressed, and a
 * watcher thread polls the key every 50 ms until it is up, then reports Released. Bindings and
 * presses are touched only on the window thread; the request queue is guarded by its lock.
 */
#include <windows.h>

#include <atomic>
#include <chrono>
#include <list>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win/hot_keys.h"
#include "platform/win/message_window.h"
#include "platform/win/text.h"
#include "platform/win/virtual_keys.h"

namespace parlune::platform {

namespace {

// Windows reports a hot key's press but not its release; a thread per press watches the key instead.
constexpr auto kReleasePoll = std::chrono::milliseconds(50);
// RegisterHotKey accepts ids 0 through 0xBFFF for an application, and register_key rejects any
// other.
constexpr int kLargestId = 0xBFFF;  // ids above are the system's

// Sent to the window so that RegisterHotKey runs on the thread that owns it, as Windows requires. The
// requests wait in a queue rather than travel in the message, which any program could send us.
constexpr UINT kServeRequests = WM_APP + 1;
// Returned only after the requests are served, so submit can tell this apart from a failed send,
// which returns 0.
constexpr LRESULT kServed = 1;

struct Binding {
  unsigned virtual_key = 0;
  // True from a press until its watcher sees the key up; a WM_HOTKEY in between starts no second
  // watcher.
  std::atomic<bool> held{false};
};

struct Request {
  bool add = true;
  int id = 0;
  unsigned modifiers = 0;
  unsigned virtual_key = 0;
  Result<> outcome;
};

unsigned system_modifiers(unsigned modifiers) {
  // MOD_NOREPEAT is always set, so a held key gives one WM_HOTKEY. For example, kControl|kShift
  // (6) becomes MOD_NOREPEAT|MOD_CONTROL|MOD_SHIFT.
  unsigned flags = MOD_NOREPEAT;
  if ((modifiers & kAlt) != 0) flags |= MOD_ALT;
  if ((modifiers & kControl) != 0) flags |= MOD_CONTROL;
  if ((modifiers & kShift) != 0) flags |= MOD_SHIFT;
  if ((modifiers & kSuper) != 0) flags |= MOD_WIN;
  return flags;
}

// The high bit of GetAsyncKeyState is set while the key is down now.
bool is_down(unsigned virtual_key) { return (GetAsyncKeyState(static_cast<int>(virtual_key)) & 0x8000) != 0; }

}  // namespace

struct GlobalHotKeys::State {
  HotKeyHandler handler;
  std::mutex requests_lock;
  // Points at requests on the submitters' stacks; each stays valid because its submitter waits in
  // SendMessageW until the request is served or erased.
  std::deque<Request*> requests;
  // Touched only on the window's thread.
  std::map<int, std::shared_ptr<Binding>> bindings;
  struct Press {
    std::atomic<bool> done{false};
    // Destroying a Press asks its watcher to stop and joins it; a stopped watcher reports no
    // Released.
    std::jthread watcher;
  };
  std::list<Press> presses;
  // Goes first: after it no message arrives, so presses and bindings are no longer touched.
  std::unique_ptr<win::MessageWindow> window;

  // Members are destroyed after this: presses join their watchers before handler, declared first,
  // goes, so a watcher that is still running has it.
  ~State() { window.reset(); }

  // Runs request on the window's thread and returns when it has been served.
  Result<> submit(Request request) {
    {
      std::scoped_lock hold(requests_lock);
      // Queued before sending: SendMessageW blocks until the window thread has run serve_requests,
      // so the pointer to this frame stays valid.
      requests.push_back(&request);
    }
    if (SendMessageW(window->handle(), kServeRequests, 0, 0) != kServed) {
      std::scoped_lock hold(requests_lock);
      // The send failed, so the request may still be queued; it is erased so that no pointer to
      // this returning frame is left.
      std::erase(requests, &request);
      return Error{"the hot-key window is gone"};
    }
    // Stays an empty success unless add or remove set an error.
    return request.outcome;
  }

  void serve_requests() {
    std::scoped_lock hold(requests_lock);
    // Serves every queued request, including those of other threads whose messages come later;
    // those messages then find the queue empty and still get kServed.
    for (Request* request : requests) request->add ? add(*request) : remove(*request);
    requests.clear();
  }

  std::optional<LRESULT> handle(UINT message, WPARAM wparam, LPARAM) {
    if (message == kServeRequests) {
      serve_requests();
      return kServed;
    }
    if (message == WM_HOTKEY) {
      pressed(static_cast<int>(wparam));
      return 0;
    }
    return std::nullopt;
  }

  void add(Request& request) {
    if (bindings.contains(request.id)) {
      request.outcome = Error{"hot key id " + std::to_string(request.id) + " is in use"};
      return;
    }
    if (!RegisterHotKey(window->handle(), request.id, system_modifiers(request.modifiers), request.virtual_key)) {
      request.outcome = win::system_error("registering the hot key", GetLastError());
      return;
    }
    auto binding = std::make_shared<Binding>();
    binding->virtual_key = request.virtual_key;
    bindings.emplace(request.id, std::move(binding));
  }

  void remove(Request& request) {
    if (bindings.erase(request.id) == 0) {
      request.outcome = Error{"hot key id " + std::to_string(request.id) + " is not registered"};
      return;
    }
    UnregisterHotKey(window->handle(), request.id);
  }

  void pressed(int id) {
    const auto found = bindings.find(id);
    // exchange returns the earlier value, so a key still held is ignored, as is an id with no
    // binding, such as one just unregistered.
    if (found == bindings.end() || found->second->held.exchange(true)) return;
    // Finished presses are pruned on the next press; their threads have already ended, so the
    // joins return at once.
    std::erase_if(presses, [](const Press& press) { return press.done.load(); });
    handler(id, KeyState::Pressed);
    // A std::list keeps this Press at a fixed address while others are added or erased, which the
    // watcher's reference to done relies on.
    Press& press = presses.emplace_back();
    // The watcher holds its own share of the binding, so the binding outlives an unregister_key
    // made during the press.
    press.watcher = std::jthread([this, id, binding = found->second, &done = press.done](std::stop_token stop) {
      while (!stop.stop_requested() && is_down(binding->virtual_key)) std::this_thread::sleep_for(kReleasePoll);
      binding->held = false;
      if (!stop.stop_requested()) handler(id, KeyState::Released);
      done = true;
    });
  }
};

Result<std::unique_ptr<GlobalHotKeys>> GlobalHotKeys::start(HotKeyHandler handler) {
  auto state = std::make_unique<State>();
  state->handler = std::move(handler);
  auto window = win::MessageWindow::start(
      L"parlune-global-hotkeys",
      [&state = *state](UINT message, WPARAM wparam, LPARAM lparam) { return state.handle(message, wparam, lparam); });
  if (!window.ok()) return window.error();
  state->window = std::move(window).value();
  return std::make_unique<GlobalHotKeys>(std::move(state));
}

GlobalHotKeys::GlobalHotKeys(std::unique_ptr<State> state) : state_(std::move(state)) {}
GlobalHotKeys::~GlobalHotKeys() = default;

Result<> GlobalHotKeys::register_key(int id, const HotKey& key) {
  // Checked before any request is queued, so an out-of-range id never reaches RegisterHotKey.
  if (id < 0 || id > kLargestId) return Error{"hot key id out of range: " + std::to_string(id)};
  const auto virtual_key = win::virtual_key(key.code);
  if (!virtual_key) return Error{"not a key that can be a hot key: \"" + key.code + "\""};
  return state_->submit(Request{true, id, key.modifiers, *virtual_key, {}});
}

Result<> GlobalHotKeys::unregister_key(int id) {
  return state_->submit(Request{false, id, 0, 0, {}});
}

}  // namespace parlune::platform
