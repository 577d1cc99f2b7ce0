/*
 * Builds the command allowlist of the window "main" and decides single calls against it.
 * build_main_permissions expands each service's blank-separated name list into keys of the form
 * plugin:service|name, each with one grant limited to window main and the local app origin, then
 * adds one program command and two scopes. check looks a key up in both maps, with
 * program_commands taking precedence, and allows it only when a grant's context is Local, the
 * origin equals the set's local origin exactly and a window pattern matches the label.
 */
#include "config/permission_set.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "config/app_origin.h"
#include "config/glob.h"

namespace parlune::config {
namespace {

struct ServiceCommands {
  std::string_view service;
  std::string_view names;  // separated by blanks
};

// Everything the window "main" may call. Notably absent: reading file contents, seek, watch,
// the opener's open_path, and any window command that creates, shows, hides, moves, resizes
// or retitles a window.
constexpr std::array<ServiceCommands, 16> kGranted{{
    {"app",
     "bundle_type identifier name register_listener remove_listener supports_multiple_windows version "
     "shell_version"},
    {"autostart", "disable enable is_enabled"},
    {"deep-link", "get_current"},
    {"event", "emit emit_to listen unlisten"},
    {"fs",
     "copy_file create exists fstat ftruncate lstat mkdir open read_dir remove rename size stat "
     "truncate write write_file write_text_file"},
    {"global-shortcut", "is_registered register unregister unregister_all"},
    {"image", "from_bytes from_path new rgba size"},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
     "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"opener", "open_url reveal_item_in_dir"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"process", "exit restart"},
    {"resources", "close"},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
    {"updater", "check download download_and_install install"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window",
     "activity_name available_monitors close current_monitor cursor_position get_all_windows "
     "inner_position inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated "
     "is_enabled is_focused is_fullscreen is_maximizable is_maximized is_minimizable is_minimized "
     "is_resizable is_visible maximize minimize monitor_from_point outer_position outer_size "
     "primary_monitor scale_factor scene_identifier start_dragging theme title toggle_maximize "
     "unmaximize"},
}};

bool origin_matches(Context context, std::string_view origin, std::string_view local_origin) {
  // A Remote grant never matches here, whatever the origin.
  return context == Context::Local && origin == local_origin;
}

}  // namespace

PermissionSet build_main_permissions() {
  PermissionSet set;
  set.local_origin = std::string(kAppOrigin);
  const Grant main_only{.windows = {"main"}, .context = Context::Local};
  for (const auto& [service, names] : kGranted) {
    for (std::size_t at = 0; at < names.size();) {
      // min turns npos for the last name into the end of the list; the names are separated by
      // exactly one blank, so no empty name is produced.
      const std::size_t end = std::min(names.find(' ', at), names.size());
      // Example: service "autostart" with "disable enable is_enabled" gives keys
      // "plugin:autostart|disable", "plugin:autostart|enable" and "plugin:autostart|is_enabled".
      set.allowed["plugin:" + std::string(service) + "|" + std::string(names.substr(at, end - at))] = {main_only};
      at = end + 1;
    }
  }
  // Text on the system clipboard reaches every other program: only the window's own pages.
  set.program_commands["write_clipboard_text"] = {main_only};
  set.scopes["fs"] = {.allow = {"$DOWNLOAD", "$DOWNLOAD/**"}, .deny = {}};
  set.scopes["opener"] = {.allow = {"mailto:*", "tel:*", "http://*", "https://*"}, .deny = {}};
  return set;
}

bool needs_grant(const PermissionSet& set, std::string_view key) {
  // Keys that are neither plugin commands nor listed program commands return false here.
  return key.starts_with("plugin:") || set.program_commands.contains(key);
}

AclDecision check(const PermissionSet& set, std::string_view key, std::string_view window_label,
                  std::string_view origin) {
  const std::vector<Grant>* grants = nullptr;
  if (const auto it = set.allowed.find(key); it != set.allowed.end()) grants = &it->second;
  // Checked second, so a key present in both maps is decided by its program_commands grants.
  if (const auto it = set.program_commands.find(key); it != set.program_commands.end()) grants = &it->second;
  if (grants) {
    for (const auto& grant : *grants) {
      if (!origin_matches(grant.context, origin, set.local_origin)) continue;
      for (const auto& pattern : grant.windows) {
        // The first matching window pattern allows the call; patterns use glob_match, where "*"
        // matches any label.
        if (glob_match(pattern, window_label)) return {.allowed = true, .refusal = {}};
      }
    }
  }
  // Reached for unknown keys as well as for known keys whose grants all fail on origin or window.
  return {.allowed = false, .refusal = "Command " + std::string(key) + " not allowed by ACL"};
}

}  // namespace parlune::config
