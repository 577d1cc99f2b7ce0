#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/content_policy.h"
#include "config/semver.h"

namespace parlune::config {

struct ProductInfo {
  std::string name;
  std::string version_text;
  SemVer version;
  std::string identifier;
  std::string package_name;
  std::string authors;
  std::string description;
};

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
};

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool decorations = true;
  Rgba background;
  bool visible = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool focusable = true;
  bool shadow = true;
  bool drag_drop_enabled = true;
  bool center = false;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  // Unset: the system places the window; the webview's own user agent, the system theme and
  // the shell's default for developer tools apply.
  std::optional<int> x;
  std::optional<int> y;
  std::optional<std::string> user_agent;
  std::optional<std::string> theme;
  std::optional<bool> devtools;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  // Base64 text of a minisign public key file.
  std::string pubkey;
  std::string windows_install_mode;
};

struct AppConfig {
  ProductInfo product;
  std::vector<WindowConfig> windows;
  ContentSecurityPolicy policy;
  std::vector<std::string> link_schemes;
  UpdaterConfig updater;
  std::vector<std::string> bundle_icons;
};

// Where the interface's service lives, e.g. "https://api.example.com"; the second origin may be
// empty, then the policy names only the first.
struct ServiceOrigins {
  std::string api;
  std::string second_api;
};

// The origins this build was configured with.
ServiceOrigins compiled_service_origins();

AppConfig build_app_config(const ServiceOrigins& origins);

}  // namespace parlune::config
