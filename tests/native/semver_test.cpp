/*
 * Checks parse_semver against valid and invalid version strings, and checks the ordering of parsed
 * SemVer values. Parsing yields major, minor and patch numbers plus pre-release and build text, or
 * std::nullopt for anything malformed. Ordering puts a pre-release below its release and compares
 * identifiers piece by piece. Build text is ignored for ordering but still counts for equality.
 */
#include "config/semver.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using parlune::config::parse_semver;
using parlune::config::SemVer;

TEST(SemVer, ParsesVersionsWithPreReleaseAndBuild) {
  struct Case {
    const char* text;
    std::optional<SemVer> expected;
  };
  for (const auto& c : {
           // 4294967295 is the largest part accepted and one more is refused, so each part fits a
           // 32-bit unsigned value. Leading zeros, empty identifiers, underscores, a second '+' or
           // a trailing '.' make the text invalid.
           Case{"0.1.63", SemVer{0, 1, 63, "", ""}},
           Case{"10.20.30", SemVer{10, 20, 30, "", ""}},
           Case{"4294967295.0.0", SemVer{4294967295u, 0, 0, "", ""}},
           Case{"1.2.3-beta.1", SemVer{1, 2, 3, "beta.1", ""}},
           Case{"1.2.3-0.x-y.7", SemVer{1, 2, 3, "0.x-y.7", ""}},
           Case{"1.2.3+build.007", SemVer{1, 2, 3, "", "build.007"}},
           Case{"1.2.3-rc.1+exp.sha.5114f85", SemVer{1, 2, 3, "rc.1", "exp.sha.5114f85"}},
           Case{"4294967296.0.0", std::nullopt},
           Case{"1.2", std::nullopt},
           Case{"1.2.3.4", std::nullopt},
           Case{"01.2.3", std::nullopt},
           Case{"1..3", std::nullopt},
           Case{"1.2.x", std::nullopt},
           Case{"", std::nullopt},
           Case{" 1.2.3", std::nullopt},
           Case{"v1.2.3", std::nullopt},
           Case{"1.2.3-", std::nullopt},
           Case{"1.2.3-beta..1", std::nullopt},
           Case{"1.2.3-01", std::nullopt},  // numeric pre-release identifiers carry no leading zero
           Case{"1.2.3-beta_1", std::nullopt},
           Case{"1.2.3+", std::nullopt},
           Case{"1.2.3+a+b", std::nullopt},
           Case{"1.2.3+a.", std::nullopt},
       }) {
    EXPECT_EQ(parse_semver(c.text), c.expected) << c.text;
  }
}

TEST(SemVer, OrdersByPrecedence) {
  // Each is lower than the next.
  const std::vector<const char*> chain{
      "0.1.9",          "0.1.63-alpha", "0.1.63-alpha.1", "0.1.63-alpha.beta", "0.1.63-beta",
      "0.1.63-beta.2",  "0.1.63-beta.11", "0.1.63-rc.1",  "0.1.63",            "0.1.100",
      "0.2.0",          "1.0.0",        "4294967295.0.0"};
  // Each adjacent pair is checked both ways so that a one-sided comparison still fails. For
  // example, beta.2 sorts below beta.11 because numeric identifiers compare as numbers, and
  // alpha.1 sorts below alpha.beta because numeric identifiers rank below text.
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    EXPECT_LT(*parse_semver(chain[i]), *parse_semver(chain[i + 1])) << chain[i] << " < " << chain[i + 1];
    EXPECT_GT(*parse_semver(chain[i + 1]), *parse_semver(chain[i])) << chain[i + 1] << " > " << chain[i];
  }
  // Build metadata has no precedence: equivalent for ordering, still not the same version text.
  const SemVer built = *parse_semver("0.1.63+build.9");
  const SemVer plain = *parse_semver("0.1.63");
  // <=> ignores the build text while != does not, so the two versions are equivalent in order yet
  // unequal.
  EXPECT_TRUE(built <=> plain == 0);
  EXPECT_FALSE(built > plain);
  EXPECT_NE(built, plain);
}

}  // namespace
