// The table this build embedded, checked against the web build it was made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "config/app_config.h"
#include "config/asset_request.h"
#include "config/asset_table.h"
#include "config/policy_meta.h"

namespace {

namespace fs = std::filesystem;
using namespace parlune::config;

// Reads in binary mode so the bytes compare exactly against the table. A file that cannot be
// opened reads as an empty string.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A function-local static builds the table once, on first use, and every test then shares it.
const AssetTable& table() {
  static const AssetTable t(embedded_asset_table());
  return t;
}

// Only the policy of the built app configuration is kept, and it is built once like the table.
const ContentSecurityPolicy& policy() {
  static const ContentSecurityPolicy p = build_app_config(compiled_service_origins()).policy;
  return p;
}

TEST(EmbeddedAssets, HoldEveryFileOfTheWebBuildByteForByte) {
  std::size_t count = 0;
  // Each regular file's path is made relative to the build folder, written with forward slashes
  // and given a leading "/", which is the key the table uses.
  for (const auto& entry : fs::recursive_directory_iterator(PARLUNE_WEB_DIST)) {
    if (!entry.is_regular_file()) continue;
    ++count;
    const std::string path = "/" + entry.path().lexically_relative(PARLUNE_WEB_DIST).generic_string();
    const auto bytes = table().get(path);
    ASSERT_TRUE(bytes.has_value()) << path;
    EXPECT_TRUE(*bytes == read(entry.path())) << path;
  }
  // A count above zero keeps an empty build folder from passing. Equal counts then show that the
  // table holds no entry beyond the files found.
  EXPECT_GT(count, 0u);
  EXPECT_EQ(table().entries().size(), count);
}

TEST(EmbeddedAssets, ServeTheMainScriptThePageNames) {
  const std::string index = *table().get("/index.html");
  std::smatch m;
  // The page's module script tag gives the hashed name of the main script, so the test does not
  // depend on the build's file names.
  ASSERT_TRUE(
      std::regex_search(index, m, std::regex(R"(<script type="module" crossorigin src="(/assets/[^"]+\.js)\")")))
      << index;
  const std::string main_script = m[1];
  std::string body;
  const auto served = serve_request(table(), policy(), main_script, body);
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->path, main_script);
  EXPECT_EQ(served->content_type, "text/javascript");
  // Only the page carries a policy, so a served script has none.
  EXPECT_FALSE(served->policy.has_value());
  EXPECT_TRUE(body == read(fs::path(PARLUNE_WEB_DIST) / main_script.substr(1)));
}

TEST(EmbeddedAssets, UnknownPathsGetThePageWithItsPolicy) {
  const std::string index = read(fs::path(PARLUNE_WEB_DIST) / "index.html");
  // Each request here misses the table: the root, an empty string, an app route, a misspelling, a
  // case change and a folder. Each must fall back to index.html with its policy, which shows that
  // lookups match case exactly.
  for (const char* request : {"/", "", "/room/X", "/indx.html", "/INDEX.HTML", "/assets/"}) {
    std::string body;
    const auto served = serve_request(table(), policy(), request, body);
    ASSERT_TRUE(served.has_value()) << request;
    EXPECT_EQ(served->path, "/index.html") << request;
    EXPECT_EQ(body, index) << request;
    ASSERT_TRUE(served->policy.has_value()) << request;
    EXPECT_NE(with_policy_meta(body, *served->policy).find("<meta http-equiv=\"Content-Security-Policy\""),
              std::string::npos);
  }
}

TEST(EmbeddedAssets, PagePolicyHoldsTheTwelveDirectivesWithTheShellHashes) {
  const std::string text = *page_policy(table(), policy(), "/index.html");
  // Directives are joined by "; ", so the count starts at one and adds one per separator. For
  // example, "a; b; c" counts 3.
  std::size_t directives = 1;
  for (std::size_t at = 0; (at = text.find("; ", at)) != std::string::npos; at += 2) ++directives;
  EXPECT_EQ(directives, 12u) << text;
  std::string script_src = "script-src 'self' 'wasm-unsafe-eval'";
  // The shell hashes are appended in table order after the fixed sources, and the finished
  // directive must end with ";".
  for (const auto hash : embedded_asset_table().shell_script_hashes) script_src += " " + std::string(hash);
  EXPECT_NE(text.find(script_src + ";"), std::string::npos) << text;
  // The API origin is a string-literal macro, so it joins the literal at compile time.
  EXPECT_NE(text.find("connect-src 'self' " PARLUNE_API_ORIGIN), std::string::npos) << text;
}

}  // namespace
