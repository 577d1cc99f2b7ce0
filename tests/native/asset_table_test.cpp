/*
 * Tests the asset table end to end. The tools build a compressed table with a perfect hash from
 * files held in memory, BuiltTableView presents it as AssetTableData, and AssetTable reads it back
 * as the program does. Further tests cover how serve_request resolves paths and falls back to the
 * page, the Content-Security-Policy attached to HTML pages, where with_policy_meta puts the policy
 * tag, and the builder's refusal, ordering and hashing. Each test builds its own table, so no
 * state is shared between tests.
 */
#include "config/asset_table.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "built_table_view.h"
#include "config/asset_request.h"
#include "config/policy_meta.h"
#include "tools/asset_table/perfect_hash_builder.h"
#include "tools/asset_table/source_writer.h"
#include "tools/asset_table/table_builder.h"

namespace {

using namespace parlune::config;
using parlune::tools::BuildError;
using parlune::tools::BuiltTable;
using parlune::tools::WebFile;

// A minimal page whose only script has a src, so it adds no inline hash; the fallback tests
// compare served bodies against this exact text.
constexpr const char* kIndex =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\" /><title>T</title>"
    "<script type=\"module\" crossorigin src=\"/assets/app.js\"></script></head><body><div "
    "id=\"root\"></div></body></html>";

// Gives n pseudo-random bytes from a fixed seed, so the content is identical on every run yet
// barely compressible, zero bytes included.
std::string noise(std::size_t n) {
  std::mt19937 gen(7);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// Covers a page, a large compressible script, binary data, an empty file, a page with inline
// script and style, a nested index page and a name with a space; every key starts with '/', and
// lookups without it fail below.
std::vector<WebFile> fixture_files() {
  return {
      {"/index.html", kIndex},
      {"/assets/app.js", "export const x = 1;\n" + std::string(20000, ';')},
      {"/assets/picture.webp", noise(9000)},
      {"/assets/empty.txt", ""},
      {"/docs.html",
       "<html><head><script>alert(1)</script><script src=\"/a.js\"></script>"
       "<style>body{color:red}</style></head></html>"},
      {"/guide/index.html", "<html><head></head><body>guide</body></html>"},
      {"/a b.txt", "spaced"},
  };
}

// Uses two placeholder shell hashes by default; a BuildError is recorded as a non-fatal failure
// with its message, after which std::get throws instead of returning a table.
BuiltTable build(std::vector<WebFile> files, std::vector<std::string> shell = {"'sha256-SHELL1'", "'sha256-SHELL2'"}) {
  auto built = parlune::tools::build_table(std::move(files), std::move(shell));
  if (auto* error = std::get_if<BuildError>(&built)) ADD_FAILURE() << error->message;
  return std::get<BuiltTable>(std::move(built));
}

// The base policy that page responses extend: each page's own inline hashes and then the shell
// hashes are appended to the matching directive, as the policy test below shows.
const ContentSecurityPolicy kPolicy{{"default-src", {"'self'"}},
                                    {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
                                    {"style-src", {"'self'", "'unsafe-inline'"}}};

// Every stored file, the empty one and the random binary included, must decompress to its original
// bytes, and the table must hold exactly one entry per input file.
TEST(AssetTable, EveryFileComesBackByteForByte) {
  const auto files = fixture_files();
  const BuiltTable built = build(files);
  const BuiltTableView view(built);
  const AssetTable table(view.data());
  ASSERT_EQ(table.entries().size(), files.size());
  for (const auto& f : files) {
    const auto bytes = table.get(f.path);
    ASSERT_TRUE(bytes.has_value()) << f.path;
    EXPECT_EQ(*bytes, f.bytes) << f.path;
  }
}

// The table itself does no resolution: no case folding, no trimming, no slash added or removed and
// no index.html for "/"; serve_request handles those, as the next tests show.
TEST(AssetTable, LooksUpExactKeysOnly) {
  const BuiltTable built = build(fixture_files());
  const BuiltTableView view(built);
  const AssetTable table(view.data());
  for (const char* path : {"/INDEX.html", "/Assets/app.js", "/assets/app.j", "/assets/app.js ", "assets/app.js",
                           "/assets/app.js/", "", "/", "/nothing"}) {
    EXPECT_EQ(table.find(path), nullptr) << path;
    EXPECT_FALSE(table.get(path).has_value()) << path;
  }
}

// Each damage is applied to the app.js entry of a fresh table. get must then report the entry
// missing rather than return wrong bytes, and serve_request answers as for an unknown path, with
// the page.
TEST(AssetTable, CorruptOrMisSizedDataCountsAsMissing) {
  struct Damage {
    const char* what;
    void (*apply)(parlune::tools::BuiltEntry&);
  };
  for (const auto& damage : {
           Damage{"flipped bytes",
                  [](parlune::tools::BuiltEntry& e) {
                    // The stream keeps its length here, so only a check on the decoded content can
                    // notice the change.
                    e.compressed[e.compressed.size() / 2] ^= 0x5a;
                    e.compressed[3] ^= 0x11;
                  }},
           Damage{"truncated", [](parlune::tools::BuiltEntry& e) { e.compressed.resize(e.compressed.size() / 2); }},
           Damage{"trailing bytes", [](parlune::tools::BuiltEntry& e) { e.compressed += "xyz"; }},
           Damage{"larger than stored size", [](parlune::tools::BuiltEntry& e) { e.raw_size -= 1; }},
           Damage{"smaller than stored size", [](parlune::tools::BuiltEntry& e) { e.raw_size += 1; }},
           Damage{"not brotli", [](parlune::tools::BuiltEntry& e) { e.compressed = std::string(64, '\xff'); }},
       }) {
    // A fresh build for every damage, because each damage mutates the entries in place.
    BuiltTable built = build(fixture_files());
    for (auto& e : built.entries) {
      if (e.path == "/assets/app.js") damage.apply(e);
    }
    const BuiltTableView view(built);
    const AssetTable table(view.data());
    EXPECT_FALSE(table.get("/assets/app.js").has_value()) << damage.what;
    std::string body;
    const auto served = serve_request(table, kPolicy, "/assets/app.js", body);
    ASSERT_TRUE(served.has_value()) << damage.what;
    EXPECT_EQ(served->path, "/index.html") << damage.what;
    EXPECT_EQ(body, kIndex) << damage.what;
  }
}

// The table is built once; each case gives the requested path, the table key that must be served
// and that key's content type.
TEST(AssetRequest, ResolvesPathsWithFallbacksToThePage) {
  struct Case {
    const char* request;
    const char* served;
    const char* type;
  };
  const BuiltTable built = build(fixture_files());
  const BuiltTableView view(built);
  const AssetTable table(view.data());
  // Unknown paths and wrong case fall back to the page, and a trailing slash after a file is
  // dropped. Escapes decode before lookup, an escaped slash included, while malformed escapes and
  // NUL fall back. An extensionless path maps to its .html file or its folder's index.html, and
  // "/../index.html" still yields the page.
  for (const auto& c : {
           Case{"/", "/index.html", "text/html"},
           Case{"", "/index.html", "text/html"},
           Case{"/index.html", "/index.html", "text/html"},
           Case{"/room/X", "/index.html", "text/html"},
           Case{"/assets/app.jss", "/index.html", "text/html"},
           Case{"/ASSETS/APP.JS", "/index.html", "text/html"},
           Case{"/assets/app.js", "/assets/app.js", "text/javascript"},
           Case{"/assets/app.js/", "/assets/app.js", "text/javascript"},
           Case{"/assets/picture.webp", "/assets/picture.webp", "image/webp"},
           Case{"/assets/empty.txt", "/assets/empty.txt", "text/plain"},
           Case{"/a%20b.txt", "/a b.txt", "text/plain"},
           Case{"/assets%2Fapp.js", "/assets/app.js", "text/javascript"},
           Case{"/%61ssets/app.js", "/assets/app.js", "text/javascript"},
           Case{"/a%2", "/index.html", "text/html"},
           Case{"/a%zz", "/index.html", "text/html"},
           Case{"/a%00", "/index.html", "text/html"},
           Case{"/docs", "/docs.html", "text/html"},
           Case{"/guide", "/guide/index.html", "text/html"},
           Case{"/guide/", "/guide/index.html", "text/html"},
           Case{"/../index.html", "/index.html", "text/html"},
       }) {
    std::string body;
    const auto served = serve_request(table, kPolicy, c.request, body);
    ASSERT_TRUE(served.has_value()) << c.request;
    EXPECT_EQ(served->path, c.served) << c.request;
    EXPECT_EQ(served->content_type, c.type) << c.request;
    // The body must be the table's own bytes for the served key, so a fallback cannot hand back
    // some other file's content.
    EXPECT_EQ(body, *table.get(c.served)) << c.request;
    // Exactly the .html responses carry a policy; every other content type gets none.
    EXPECT_EQ(served->policy.has_value(), served->path.ends_with(".html")) << c.request;
  }
}

// The page without inline code gets the base policy plus the shell hashes in script-src only. The
// docs page puts its inline script's hash before the shell hashes and adds its inline style's hash
// to style-src.
TEST(AssetRequest, PagesCarryThePolicyWithTheirOwnHashesThenTheShells) {
  const BuiltTable built = build(fixture_files());
  const BuiltTableView view(built);
  const AssetTable table(view.data());
  std::string body;
  EXPECT_EQ(serve_request(table, kPolicy, "/", body)->policy,
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-SHELL1' 'sha256-SHELL2'; "
            "style-src 'self' 'unsafe-inline'");
  // Only the inline script counts, not the one with src.
  EXPECT_EQ(serve_request(table, kPolicy, "/docs", body)->policy,
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' "
            "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI=' 'sha256-SHELL1' 'sha256-SHELL2'; "
            "style-src 'self' 'unsafe-inline' 'sha256-FcQqt3aNlV7AZnGV4zkQRVeCeJOxbMPnQSx258L803E='");
}

// The tag lands exactly where <title> began, right after the charset meta and before any script,
// and the policy's double quote and ampersand are HTML-escaped.
TEST(PolicyMeta, GoesAfterTheCharsetAndBeforeAnyScript) {
  const std::string page = with_policy_meta(kIndex, "default-src 'self'; x \"&");
  const std::string meta = R"(<meta http-equiv="Content-Security-Policy" content="default-src 'self'; x &quot;&amp;">)";
  EXPECT_EQ(page.find(meta), std::string(kIndex).find("<title>"));
  EXPECT_LT(page.find(meta), page.find("<script"));
  // Without a charset meta the tag follows the head opening, found regardless of case; with no
  // head at all it goes at the very start.
  EXPECT_EQ(with_policy_meta("<html><HEAD><script></script>", "p"),
            R"(<html><HEAD><meta http-equiv="Content-Security-Policy" content="p"><script></script>)");
  EXPECT_EQ(with_policy_meta("plain", "p"), R"(<meta http-equiv="Content-Security-Policy" content="p">plain)");
}

// An existing Content-Security-Policy meta, matched regardless of case, is replaced in place
// rather than doubled, while a meta that only mentions the phrase in its content is kept.
TEST(PolicyMeta, TakesTheOnePageBringsOut) {
  const std::string built =
      R"(<!doctype html><head><meta charset="UTF-8"><META HTTP-EQUIV="Content-Security-Policy" content="default-src *">)"
      R"(<meta name="description" content="about content-security-policy"><title>t</title></head>)";
  EXPECT_EQ(with_policy_meta(built, "p"),
            R"(<!doctype html><head><meta charset="UTF-8"><meta http-equiv="Content-Security-Policy" content="p">)"
            R"(<meta name="description" content="about content-security-policy"><title>t</title></head>)");
}

// Erasing the first fixture removes /index.html, and the build must then fail rather than yield a
// table with no page to fall back to.
TEST(TableBuilder, RefusesAWebBuildWithoutThePage) {
  auto files = fixture_files();
  files.erase(files.begin());
  const auto built = parlune::tools::build_table(files, {});
  ASSERT_TRUE(std::holds_alternative<BuildError>(built));
}

// The generated source must not depend on input order: reversing the files must give identical
// text.
TEST(TableBuilder, SameFilesGiveTheSameSourceInAnyOrder) {
  auto files = fixture_files();
  const std::string first = parlune::tools::write_table_source(build(files));
  std::reverse(files.begin(), files.end());
  EXPECT_EQ(parlune::tools::write_table_source(build(files)), first);
}

// For every key count from 1 to 64, each key must land in a distinct slot, and recomputing its
// slot through key_hashes, bucket_of and slot_of must agree with the builder's slot_of_key.
TEST(PerfectHash, PlacesEveryKeyInItsOwnSlot) {
  for (std::size_t n = 1; n <= 64; ++n) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back("/assets/file-" + std::to_string(i * 7919) + ".js");
    const auto phf = parlune::tools::build_perfect_hash(keys);
    ASSERT_TRUE(phf.has_value()) << n;
    // There is one displacement per bucket, with five keys per bucket on average, rounded up; for
    // example 11 keys give (11 + 4) / 5 = 3 buckets.
    EXPECT_EQ(phf->displacements.size(), (n + 4) / 5) << n;
    std::set<std::size_t> slots;
    for (std::size_t i = 0; i < n; ++i) {
      const KeyHashes h = key_hashes(phf->key, keys[i]);
      const std::size_t slot = slot_of(h, phf->displacements[bucket_of(h, phf->displacements.size())], n);
      EXPECT_EQ(slot, phf->slot_of_key[i]) << keys[i];
      slots.insert(slot);
    }
    EXPECT_EQ(slots.size(), n);
  }
}

}  // namespace
