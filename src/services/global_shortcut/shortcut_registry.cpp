/*
 * Keeps the registered global shortcuts, grabs and releases their keys through the system seam,
 * and turns presses into one Pressed and one Released event each. Texts are parsed up front, so
 * add and remove either fail on the first bad text or work on all of them. Registration is capped
 * twice: by kMaxShortcuts held at once and by kMaxNewShortcutsPerWindow new shortcuts per
 * kShortcutWindow, tracked in recent_. The seam is opened lazily on the first add; after that
 * activated and released, fed from the seam and the release watches, update each entry's held
 * watch.
 */
#include "services/global_shortcut/shortcut_registry.h"

#include <string>
#include <utility>

namespace parlune::services {
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The parsed shortcuts, or the first parse error.
Result<std::vector<Shortcut>> parse_all(const std::vector<std::string>& texts) {
  std::vector<Shortcut> out;
  for (const auto& text : texts) {
    auto parsed = parse_shortcut(text);
    if (!parsed.ok()) return std::move(parsed).error();
    out.push_back(parsed.value());
  }
  return out;
}

}  // namespace

ShortcutRegistry::ShortcutRegistry(OpenKeys open_keys, WatchRelease watch_release, Notify notify, Clock now)
    : open_keys_(std::move(open_keys)),
      watch_release_(std::move(watch_release)),
      notify_(std::move(notify)),
      now_(std::move(now)) {}

Result<> ShortcutRegistry::check_rate(const std::vector<Shortcut>& shortcuts) {
  const auto now = now_();
  while (!recent_.empty() && now - recent_.front().at >= kShortcutWindow) recent_.pop_front();
  const auto is_recent = [this](const Shortcut& shortcut) {
    for (const auto& r : recent_) {
      if (r.shortcut == shortcut) return true;
    }
    return false;
  };
  std::size_t fresh = 0;
  for (const auto& shortcut : shortcuts) fresh += is_recent(shortcut) ? 0 : 1;
  // Only shortcuts not seen in the window count as new. For example, with 5 recent entries, 2 new
  // shortcuts give 7, which is over 6 and refused, while re-registering any of the 5 passes.
  if (fresh == 0 || recent_.size() + fresh <= kMaxNewShortcutsPerWindow) return {};
  return Error{"shortcuts change too fast: at most " + std::to_string(kMaxNewShortcutsPerWindow) +
               " new shortcuts can be registered in " + std::to_string(kShortcutWindow.count()) + " seconds"};
}

void ShortcutRegistry::note_registered(const std::vector<Shortcut>& shortcuts) {
  const auto now = now_();
  for (const auto& shortcut : shortcuts) {
    // The old record is removed before the new one is appended, so each shortcut appears once and
    // the deque stays in time order.
    std::erase_if(recent_, [&](const Recent& r) { return r.shortcut == shortcut; });
    recent_.push_back({shortcut, now});
  }
}

Result<> ShortcutRegistry::add(const std::vector<std::string>& texts, double channel) {
  auto parsed = parse_all(texts);
  if (!parsed.ok()) return std::move(parsed).error();
  const auto& shortcuts = parsed.value();
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    // A shortcut is refused if it is already registered or repeats an earlier one in the same
    // call; equality is on the parsed form, so "ctrl+a" and "Control+A" collide.
    bool twice = find(shortcuts[i]) != entries_.end();
    for (std::size_t j = 0; j < i && !twice; ++j) twice = shortcuts[j] == shortcuts[i];
    if (twice) return Error{"shortcut " + quoted(texts[i]) + " is already registered"};
  }
  // The cap counts what is already held plus the whole request, so with one held and a cap of two,
  // a request for two fails.
  if (entries_.size() + shortcuts.size() > kMaxShortcuts)
    return Error{"too many shortcuts: at most " + std::to_string(kMaxShortcuts) + " can be registered at a time"};
  if (auto allowed = check_rate(shortcuts); !allowed.ok()) return allowed;
  if (!keys_) {
    // The seam is opened only after every check passes, and it is kept once open.
    auto opened = open_keys_([this](platform::GrabId id) { activated(id); });
    if (!opened.ok()) return std::move(opened).error();
    keys_ = std::move(opened).value();
  }
  std::vector<platform::GrabId> grabbed;
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    // Ids are never reused, even when a grab fails, so a late report for an old id finds no entry.
    const platform::GrabId id = next_id_++;
    auto probe = keys_->grab(id, shortcuts[i]);
    if (!probe.ok()) {
      // Grabs already made in this call are undone, which keeps add all-or-nothing; next_id_ stays
      // advanced.
      for (const auto done : grabbed) {
        keys_->ungrab(done);
        entries_.erase(done);
      }
      return Error{"cannot register shortcut " + quoted(texts[i]) + ": " + probe.error().message};
    }
    entries_.emplace(id, Entry{shortcuts[i], texts[i], channel, std::move(probe.value()), nullptr});
    grabbed.push_back(id);
  }
  // The rate window is charged only after every grab succeeded.
  note_registered(shortcuts);
  return {};
}

Result<> ShortcutRegistry::remove(const std::vector<std::string>& texts) {
  auto parsed = parse_all(texts);
  if (!parsed.ok()) return std::move(parsed).error();
  for (const auto& shortcut : parsed.value()) {
    const auto it = find(shortcut);
    if (it == entries_.end()) continue;
    // An entry exists only once keys_ has been opened, so the ungrab here always has a seam.
    keys_->ungrab(it->first);
    entries_.erase(it);
  }
  return {};
}

void ShortcutRegistry::remove_all() {
  // With no entries the loop never runs, so this also works before the seam is ever opened.
  for (const auto& [id, entry] : entries_) keys_->ungrab(id);
  entries_.clear();
}

Result<bool> ShortcutRegistry::contains(const std::string& text) const {
  auto parsed = parse_shortcut(text);
  if (!parsed.ok()) return std::move(parsed).error();
  return find(parsed.value()) != entries_.end();
}

void ShortcutRegistry::activated(platform::GrabId id) {
  const auto it = entries_.find(id);
  // A press reported after its shortcut was removed, or a repeat of a key still held.
  if (it == entries_.end() || it->second.held) return;
  Entry& entry = it->second;
  // The watch is stored before the press is reported; a second activation while `held` is set is a
  // key repeat and is dropped at the check above.
  entry.held = watch_release_(entry.is_down, [this, id] { released(id); });
  notify_(entry.channel, entry.text, KeyEdge::Pressed);
}

void ShortcutRegistry::released(platform::GrabId id) {
  const auto it = entries_.find(id);
  if (it == entries_.end() || !it->second.held) return;
  // Dropping the handle ends the watch whose thread has already called on_up, so the next press
  // starts a fresh one.
  it->second.held.reset();
  notify_(it->second.channel, it->second.text, KeyEdge::Released);
}

// A linear scan by shortcut, since the map is keyed by grab id and holds at most kMaxShortcuts
// entries.
std::map<platform::GrabId, ShortcutRegistry::Entry>::const_iterator ShortcutRegistry::find(const Shortcut& shortcut) const {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.shortcut == shortcut) return it;
  }
  return entries_.end();
}

}  // namespace parlune::services
