/*
 * Assembles the shell's fixed configuration from build-time macros and the given service origins:
 * product data, one main window, the content security policy, link schemes, updater settings and
 * icon paths. build_policy derives every origin-bearing directive from one host list, so each API
 * origin lands in connect-src (with its socket form), img-src and media-src together. The version
 * text is checked at compile time, which is what lets build_app_config dereference the parse
 * result without a runtime check.
 */
#include "config/app_config.h"

#include <string_view>

namespace parlune::config {
namespace {

constexpr std::string_view kVersion = PARLUNE_VERSION;
// Compile-time guard: if the version macro is not three numeric parts the build fails here rather
// than at the dereference in build_app_config.
static_assert(parse_semver(kVersion).has_value(), "the program version must be major.minor.patch");

constexpr std::string_view kUpdatePubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQ0JDMDQzRUI1MEYyNDZFNgpSV1RtUnZKUTYwUEF5enRlMkhWR2o3Z01y"
    "OGhPb08zQVNDbm01bE5pejBhUEE2aXA2dm9BdElUcgo=";

// The socket form of a service origin: https -> wss; the development service's http -> ws.
std::string socket_origin(std::string_view origin) {
  if (origin.starts_with("https://")) return "wss://" + std::string(origin.substr(8));
  if (origin.starts_with("http://")) return "ws://" + std::string(origin.substr(7));
  // Any other scheme is returned unchanged, so connect-src then simply lists that origin twice.
  return std::string(origin);
}

ContentSecurityPolicy build_policy(const ServiceOrigins& origins) {
  std::vector<std::string> hosts{origins.api};
  // An empty second origin is skipped, so no empty source word reaches the rendered header.
  if (!origins.second_api.empty()) hosts.push_back(origins.second_api);

  // The bridge is a QWebChannel transport inside the page, not an address, so connect-src needs
  // no entry for it.
  std::vector<std::string> connect{"'self'"};
  std::vector<std::string> img{"'self'", "blob:", "data:"};
  std::vector<std::string> media{"'self'", "blob:"};
  // Every host adds to the same three lists, so a host allowed for fetches is also allowed for
  // images and media.
  for (const auto& host : hosts) {
    connect.push_back(host);
    connect.push_back(socket_origin(host));
    img.push_back(host);
    media.push_back(host);
  }
  // The map sorts directive names, so the order written here does not decide the rendered order.
  return {
      {"base-uri", {"'self'"}},
      {"connect-src", connect},
      {"default-src", {"'self'"}},
      {"font-src", {"'self'"}},
      {"form-action", {"'self'"}},
      {"frame-src", {"'none'"}},
      {"img-src", img},
      {"media-src", media},
      {"object-src", {"'none'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"worker-src", {"'self'"}},
  };
}

WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = PARLUNE_PRODUCT_NAME;
  w.width = 1280;
  w.height = 820;
  w.min_width = 960;
  w.min_height = 640;
  w.decorations = false;
  w.background = {.red = 0x0b, .green = 0x0b, .blue = 0x10, .alpha = 255};
  return w;
}

}  // namespace

ServiceOrigins compiled_service_origins() {
  return {.api = PARLUNE_API_ORIGIN, .second_api = PARLUNE_SECOND_API_ORIGIN};
}

AppConfig build_app_config(const ServiceOrigins& origins) {
  return AppConfig{
      .product = {.name = PARLUNE_PRODUCT_NAME,
                  .version_text = std::string(kVersion),
                  .version = *parse_semver(kVersion),
                  .identifier = "com.kelm.tarnwicklive",
                  .package_name = "tarnwicklive",
                  .authors = PARLUNE_COMPANY,
                  .description = "Tarnwick Live - lightweight voice rooms"},
      .windows = {main_window()},
      .policy = build_policy(origins),
      .link_schemes = {"parlune", "tarnwicklive"},
      .updater = {.endpoints = {origins.api + "/updates/{{target}}-{{arch}}.json"},
                  .pubkey = std::string(kUpdatePubkey),
                  .windows_install_mode = "quiet"},
      .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                       "icons/icon.ico"},
  };
}

}  // namespace parlune::config
