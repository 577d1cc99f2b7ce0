/*
 * Checks the main permission set: how many commands it grants per service, that each grant passes
 * for the main window from the app origin, and that everything else is refused with one fixed
 * message. Keys take the form 'plugin:<service>|<command>'. check takes a key, a window label and
 * an origin, and returns an AclDecision whose refusal text is empty when the call is allowed.
 * needs_grant tells which commands go through the check at all.
 */
#include "config/permission_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace parlune::config;

// The only origin these cases accept. The comparison is exact, so a trailing slash, a port,
// another scheme or a longer host does not match it.
constexpr const char* kApp = "app://parlune";

TEST(PermissionSet, GrantsTheListedNumberOfCommandsPerService) {
  const PermissionSet set = build_main_permissions();
  std::map<std::string, int> per_service;
  for (const auto& [key, grants] : set.allowed) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    // Takes the service name between the 7-character 'plugin:' prefix and the '|'; for example,
    // 'plugin:fs|exists' gives 'fs'.
    per_service[key.substr(7, key.find('|') - 7)]++;
  }
  const std::map<std::string, int> expected{
      {"app", 8},   {"autostart", 3}, {"deep-link", 1}, {"event", 4},  {"fs", 17},     {"global-shortcut", 4},
      {"image", 5}, {"menu", 22},     {"opener", 2},    {"path", 8},   {"process", 2}, {"resources", 1},
      {"tray", 12}, {"updater", 4},   {"webview", 4},   {"window", 34}};
  EXPECT_EQ(per_service, expected);
  // The per-service counts sum to 131 (8+3+1+4+17+4+5+22+2+8+2+1+12+4+4+34), so the total has to
  // agree with the map above.
  EXPECT_EQ(set.allowed.size(), 131u);
}

TEST(PermissionSet, EveryGrantedCommandIsAllowedForMainFromTheAppOrigin) {
  const PermissionSet set = build_main_permissions();
  for (const auto& [key, grants] : set.allowed) {
    const AclDecision d = check(set, key, "main", kApp);
    EXPECT_TRUE(d.allowed) << key;
    // An allowed decision carries an empty refusal.
    EXPECT_EQ(d.refusal, "");
  }
  // The commands the interface itself calls.
  for (const char* key : {"plugin:event|listen",
                          "plugin:event|unlisten",
                          "plugin:window|is_maximized",
                          "plugin:window|toggle_maximize",
                          "plugin:window|minimize",
                          "plugin:window|close",
                          "plugin:window|start_dragging",
                          "plugin:window|internal_toggle_maximize",
                          "plugin:global-shortcut|register",
                          "plugin:global-shortcut|unregister",
                          "plugin:updater|check",
                          "plugin:updater|download_and_install",
                          "plugin:process|restart",
                          "plugin:autostart|enable",
                          "plugin:autostart|disable",
                          "plugin:autostart|is_enabled",
                          "plugin:deep-link|get_current",
                          "plugin:fs|exists",
                          "plugin:fs|write_file",
                          "plugin:path|resolve_directory",
                          "plugin:path|join",
                          "plugin:opener|reveal_item_in_dir"}) {
    // Naming these one by one makes dropping one of them fail here, even if the counts above were
    // changed to match.
    EXPECT_TRUE(check(set, key, "main", kApp).allowed) << key;
  }
}

TEST(PermissionSet, RefusesWithTheExactText) {
  struct Case {
    const char* key;
    const char* window;
    const char* origin;
  };
  const PermissionSet set = build_main_permissions();
  // Each case differs from an allowed call in exactly one part: the key, the window label or the
  // origin. Matching is exact and case-sensitive, so a trailing space, an upper-case prefix,
  // 'Main' or 'main2' is refused.
  for (const auto& c : {
           // Not granted at all.
           Case{"plugin:fs|read_file", "main", kApp},
           Case{"plugin:fs|read_text_file", "main", kApp},
           Case{"plugin:fs|read", "main", kApp},
           Case{"plugin:fs|seek", "main", kApp},
           Case{"plugin:fs|watch", "main", kApp},
           Case{"plugin:opener|open_path", "main", kApp},
           Case{"plugin:window|set_size", "main", kApp},
           Case{"plugin:window|set_position", "main", kApp},
           Case{"plugin:window|set_title", "main", kApp},
           Case{"plugin:window|create", "main", kApp},
           Case{"plugin:window|hide", "main", kApp},
           Case{"take_crash_reports", "main", kApp},
           Case{"plugin:fs|write_file ", "main", kApp},
           Case{"PLUGIN:fs|write_file", "main", kApp},
           Case{"", "main", kApp},
           // Another window.
           Case{"plugin:fs|write_file", "settings", kApp},
           Case{"plugin:fs|write_file", "Main", kApp},
           Case{"plugin:fs|write_file", "main2", kApp},
           Case{"plugin:fs|write_file", "", kApp},
           // Remote pages, and origins that only look like the app's.
           Case{"plugin:fs|write_file", "main", "https://example.com"},
           Case{"plugin:fs|write_file", "main", "http://127.0.0.1:8787"},
           Case{"plugin:fs|write_file", "main", "app://parlune.evil.example"},
           Case{"plugin:fs|write_file", "main", "app://parlunex"},
           Case{"plugin:fs|write_file", "main", "https://parlune"},
           Case{"plugin:fs|write_file", "main", "http://parlune"},
           Case{"plugin:fs|write_file", "main", "app://parlune:8080"},
           Case{"plugin:fs|write_file", "main", "app://parlune/"},
           Case{"plugin:fs|write_file", "main", "null"},
           Case{"plugin:fs|write_file", "main", ""},
       }) {
    const AclDecision d = check(set, c.key, c.window, c.origin);
    EXPECT_FALSE(d.allowed) << c.key << " / " << c.window << " / " << c.origin;
    // The refusal quotes the key as given, so an empty key yields 'Command  not allowed by ACL'
    // with two spaces.
    EXPECT_EQ(d.refusal, std::string("Command ") + c.key + " not allowed by ACL");
  }
}

// The program's clipboard command is granted by name like a service's; take_crash_reports needs none.
TEST(PermissionSet, ChecksTheClipboardCommandByNameAndPassesTheCrashReports) {
  const PermissionSet set = build_main_permissions();
  // needs_grant is true for a granted name and also for an ungranted one such as read_file; of
  // these three, only take_crash_reports needs no grant.
  EXPECT_TRUE(needs_grant(set, "write_clipboard_text"));
  EXPECT_TRUE(needs_grant(set, "plugin:fs|read_file"));
  EXPECT_FALSE(needs_grant(set, "take_crash_reports"));
  EXPECT_TRUE(check(set, "write_clipboard_text", "main", kApp).allowed);
  // The clipboard command follows the same window and origin rule as the plugin commands.
  for (const auto& [window, origin] : std::map<std::string, std::string>{
           {"settings", kApp}, {"main2", kApp}, {"main", "https://example.com"}, {"main", "null"}}) {
    const AclDecision d = check(set, "write_clipboard_text", window, origin);
    EXPECT_FALSE(d.allowed) << window << " / " << origin;
    EXPECT_EQ(d.refusal, "Command write_clipboard_text not allowed by ACL");
  }
}

}  // namespace
