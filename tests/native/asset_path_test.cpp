/*
 * Checks that normalize_asset_path turns a URL path into a relative asset name or refuses it, and
 * that content_type_for picks a MIME type from the file extension. The path checks run as one
 * parameterised test, in which each case pairs an input with the expected name, or with nullopt
 * for a refusal.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "shell/asset_path.h"

using parlune::shell::content_type_for;
using parlune::shell::normalize_asset_path;

struct PathCase {
  const char* url_path;
  std::optional<std::string> expected;
};

// Lets gtest name a failing case by its input path rather than printing the struct's raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.url_path << '"'; }

class NormalizeAssetPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(NormalizeAssetPath, MapsOrRefuses) {
  EXPECT_EQ(normalize_asset_path(GetParam().url_path), GetParam().expected) << GetParam().url_path;
}

// Empty, "/" and folder paths gain index.html, and repeated slashes and "." segments are dropped.
// Percent escapes decode, so "%20" becomes a space. Climbing above the root, a cut-off or non-hex
// escape, an escaped NUL and escaped backslashes all give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeAssetPath,
    ::testing::Values(PathCase{"/index.html", "index.html"}, PathCase{"", "index.html"},
                      PathCase{"/", "index.html"}, PathCase{"/assets/index-x.js", "assets/index-x.js"},
                      PathCase{"//assets/./a.css", "assets/a.css"}, PathCase{"/assets/", "assets/index.html"},
                      PathCase{"/a%20b.png", "a b.png"}, PathCase{"/../etc/passwd", std::nullopt},
                      PathCase{"/assets/%2e%2e/%2e%2e/x", std::nullopt}, PathCase{"/a%2", std::nullopt},
                      PathCase{"/a%zz", std::nullopt}, PathCase{"/a%00b", std::nullopt},
                      PathCase{"/a%5c..%5cb", std::nullopt}));

TEST(ContentType, ByExtension) {
  EXPECT_EQ(content_type_for("index.html"), "text/html");
  EXPECT_EQ(content_type_for("assets/a.js"), "text/javascript");
  EXPECT_EQ(content_type_for("assets/rnnoise.wasm"), "application/wasm");
  EXPECT_EQ(content_type_for("noext"), "application/octet-stream");
}
