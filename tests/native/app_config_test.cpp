/*
 * Tests build_app_config against fixed expectations: product identity, the single window's
 * settings, link schemes, the updater's endpoint and key, and the content security policy built
 * from the configured service addresses. Each test builds a fresh configuration from an api and a
 * second_api, where an empty second_api adds no sources. The policy tests also check how
 * with_hashes places page hashes after the configured sources.
 */
#include "config/app_config.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <optional>
#include <string>

namespace {

using namespace parlune::config;

TEST(AppConfig, ProductWindowSchemesAndUpdater) {
  const AppConfig config = build_app_config({.api = "https://api.example.com", .second_api = ""});
  EXPECT_EQ(config.product.name, "Parlune");
  EXPECT_EQ(config.product.version, (SemVer{0, 1, 63, "", ""}));
  EXPECT_EQ(config.product.version_text, "0.1.63");
  EXPECT_EQ(config.product.identifier, "com.kelm.tarnwicklive");

  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& w = config.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1280, 820));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(960, 640));
  EXPECT_FALSE(w.decorations);
  // Comparing as one four-channel array shows all channels at once on failure.
  EXPECT_EQ((std::array{w.background.red, w.background.green, w.background.blue, w.background.alpha}),
            (std::array<std::uint8_t, 4>{11, 11, 16, 255}));
  EXPECT_TRUE(w.visible && w.resizable && w.closable);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top || w.skip_taskbar);
  EXPECT_FALSE(w.x || w.y || w.user_agent || w.devtools);

  EXPECT_EQ(config.link_schemes, (std::vector<std::string>{"parlune", "tarnwicklive"}));
  // The endpoint is the api address plus a path whose {{target}} and {{arch}} placeholders stay
  // unfilled in the configuration.
  EXPECT_EQ(config.updater.endpoints,
            (std::vector<std::string>{"https://api.example.com/updates/{{target}}-{{arch}}.json"}));
  EXPECT_EQ(config.updater.windows_install_mode, "quiet");
}

TEST(AppConfig, UpdateKeyIsTheBase64OfAMinisignPublicKeyFile) {
  const std::string& key = build_app_config({.api = "https://a.example", .second_api = ""}).updater.pubkey;
  ASSERT_EQ(key.size(), 152u);
  // The buffer is as long as the encoded text, which is enough since decoding shrinks it: 152
  // characters decode to at most 114 bytes; length receives the real size.
  std::string file(key.size(), '\0');
  std::size_t length = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), key.data(), key.size(),
                              nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  file.resize(length);
  EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key ")) << file;
  // Second line: "Ed" algorithm, 8-byte key id, 32-byte key, as 56 base64 characters.
  const auto line = file.substr(file.find('\n') + 1);
  EXPECT_EQ(line.size(), 57u);
  EXPECT_TRUE(line.starts_with("RW")) << line;  // "Ed"
}

TEST(ContentPolicy, TwelveDirectivesForAProductionService) {
  const AppConfig config =
      build_app_config({.api = "https://api.example.com", .second_api = "https://api2.example.com"});
  // The rendered text lists the directives in name order, joined by "; "; connect-src gets both
  // https and wss for each service, while img-src and media-src get only https.
  EXPECT_EQ(config.policy.size(), 12u);
  EXPECT_EQ(render_policy(config.policy),
            "base-uri 'self'; "
            "connect-src 'self' https://api.example.com wss://api.example.com https://api2.example.com "
            "wss://api2.example.com; "
            "default-src 'self'; font-src 'self'; form-action 'self'; frame-src 'none'; "
            "img-src 'self' blob: data: https://api.example.com https://api2.example.com; "
            "media-src 'self' blob: https://api.example.com https://api2.example.com; "
            "object-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
            "worker-src 'self'");
}

TEST(ContentPolicy, DevelopmentServiceIsReachedOverHttpAndWs) {
  // An http address gives http and ws sources where an https one gives https and wss.
  const AppConfig config = build_app_config({.api = "http://127.0.0.1:8787", .second_api = ""});
  EXPECT_EQ(config.policy.at("connect-src"),
            (std::vector<std::string>{"'self'", "http://127.0.0.1:8787", "ws://127.0.0.1:8787"}));
  EXPECT_EQ(config.policy.at("img-src"),
            (std::vector<std::string>{"'self'", "blob:", "data:", "http://127.0.0.1:8787"}));
}

TEST(ContentPolicy, PageHashesFollowTheConfiguredSources) {
  const ContentSecurityPolicy base = build_app_config({.api = "https://a.example", .second_api = ""}).policy;
  // Hashes are passed through as given and go after the directive's existing sources, in order.
  const auto page = with_hashes(base, {.scripts = {"'sha256-A'", "'sha256-B'"}, .styles = {"'sha256-C'"}});
  EXPECT_EQ(page.at("script-src"),
            (std::vector<std::string>{"'self'", "'wasm-unsafe-eval'", "'sha256-A'", "'sha256-B'"}));
  EXPECT_EQ(page.at("style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'", "'sha256-C'"}));
  // With no hashes the policy must compare equal, so nothing empty is appended to any directive.
  EXPECT_EQ(with_hashes(base, {}), base);
}

}  // namespace
