/*
 * Checks two link-handling routines against fixed expectations. An absolute-URL parser is run over
 * every row of a JSON fixture table. A rule that picks a link out of launch arguments is run over
 * an inline case list. Each fixture row gives either raw input or its hex bytes, plus the expected
 * scheme and href, or a null href for a failure. The argument rule is checked against two
 * configured schemes, and std::nullopt means no link is taken.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <string>
#include <vector>

#include "services/links/link_rule.h"
#include "services/links/url_parser.h"

using parlune::links::link_from_arguments;
using parlune::links::parse_absolute_url;
using parlune::links::UrlParse;

namespace {

// These six schemes are reported as special_scheme rather than parsed; for them the test checks
// only the scheme and the outcome, never the href.
bool is_special(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// Every row's expectation comes from Node's WHATWG URL (tools/url_table/make_url_table.mjs).
TEST(UrlParser, MatchesTheWhatwgResultsOfTheFixtureTable) {
  QFile file(PARLUNE_URL_TABLE);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << PARLUNE_URL_TABLE;
  const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
  // Guards against an empty or truncated table, which would otherwise let the loop pass without
  // checking anything.
  ASSERT_GT(rows.size(), 50);
  for (const auto& value : rows) {
    const QJsonObject row = value.toObject();
    // A row with a hex field carries bytes that cannot travel as JSON text, so the input is
    // decoded from hex, while the trace shows the hex form.
    const std::string input = row.contains("hex") ? QByteArray::fromHex(row["hex"].toString().toLatin1()).toStdString()
                                                  : row["input"].toString().toStdString();
    const QString shown = row.contains("hex") ? row["hex"].toString() : row["input"].toString();
    SCOPED_TRACE(shown.toStdString());
    const UrlParse got = parse_absolute_url(input);
    // A null href marks input the reference rejects; the parser's href is printed only to explain
    // a mismatch.
    if (row["href"].isNull()) {
      EXPECT_EQ(got.outcome, UrlParse::Outcome::failure) << got.href;
      continue;
    }
    const std::string scheme = row["scheme"].toString().toStdString();
    EXPECT_EQ(got.scheme, scheme);
    if (is_special(scheme)) {
      EXPECT_EQ(got.outcome, UrlParse::Outcome::special_scheme);
    } else {
      EXPECT_EQ(got.outcome, UrlParse::Outcome::parsed);
      EXPECT_EQ(got.href, row["href"].toString().toStdString());
    }
  }
}

const std::vector<std::string> kSchemes = {"parlune", "tarnwicklive"};

TEST(LinkRule, TakesOneLinkOfAConfiguredSchemeInItsSerializedForm) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> link;
  };
  // The rule these cases pin down: exactly one argument after the program path, with its
  // surrounding spaces trimmed and its scheme matched case-insensitively against a configured one,
  // is returned in serialized form with a lowercased scheme and a space written as %20. Extra
  // arguments, flags in any position, other schemes, an unparsable authority or an empty argument
  // all give no link.
  const std::vector<Case> cases = {
      {{"/opt/parlune", "parlune://join/AB"}, "parlune://join/AB"},
      {{"parlune", "TARNWICKLIVE://join/AB c"}, "tarnwicklive://join/AB%20c"},
      {{"parlune", " parlune:join "}, "parlune:join"},
      {{"/opt/parlune"}, std::nullopt},
      {{}, std::nullopt},
      {{"/opt/parlune", "--minimized"}, std::nullopt},
      {{"/opt/parlune", "parlune://join/AB", "--minimized"}, std::nullopt},
      {{"/opt/parlune", "--minimized", "parlune://join/AB"}, std::nullopt},
      {{"/opt/parlune", "parlune://a", "parlune://b"}, std::nullopt},
      {{"/opt/parlune", "https://example.com/"}, std::nullopt},
      {{"/opt/parlune", "other://join/AB"}, std::nullopt},
      {{"/opt/parlune", "parlune://:1/"}, std::nullopt},
      {{"/opt/parlune", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(link_from_arguments(c.args, kSchemes), c.link);
  }
}

}  // namespace
