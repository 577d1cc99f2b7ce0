/*
 * Checks read_manifest, which turns the update server's JSON reply into an UpdateRelease for one
 * platform, and checks the URL rules in admit_url and endpoint_url. The fixture signs one package
 * file with two generated key pairs, configures only the first public key, and keeps both
 * signatures in base64 so a manifest can carry a signature by the right key or the wrong one. A
 * manifest either lists entries under platforms, keyed by platform name, or is itself a single
 * entry with url and signature beside version. Each refusal is matched on a fragment of its error
 * message, so rewording those messages means changing these tests.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <string>

#include "minisign_cli.h"
#include "services/updater/update_manifest.h"
#include "services/updater/update_url.h"
#include "temp_folder.h"

namespace {

using namespace parlune::services::updater;
using parlune::Result;

class UpdateManifest : public ::testing::Test {
 protected:
  TempFolder folder;
  // Declared after folder, and members are initialised in declaration order, so folder.path()
  // already exists when the key files are written.
  MinisignKeyPair ours{folder.path(), "ours"};
  MinisignKeyPair theirs{folder.path(), "theirs"};
  MinisignKey key;
  QString signature;
  QString their_signature;

  void SetUp() override {
    write_file(folder.path() / "pkg", "package");
    // Only our public key is configured; theirs exists only to produce signatures that must be
    // refused.
    key = parse_public_key(ours.public_key()).value();
    // Both signatures cover the same pkg bytes with the same comment text, so they differ only in
    // the signing key.
    signature = QString::fromStdString(to_base64(ours.sign(folder.path() / "pkg", "t")));
    their_signature = QString::fromStdString(to_base64(theirs.sign(folder.path() / "pkg", "t")));
  }

  Result<UpdateRelease> read(const QJsonObject& manifest) const {
    // Every fixture read targets linux-x86_64, so a manifest without an entry for that platform is
    // refused.
    return read_manifest(QJsonDocument(manifest).toJson(), QStringLiteral("linux-x86_64"), key);
  }
  // An entry carries a url and the fixture's valid signature; the refusal cases remove or replace
  // either one.
  QJsonObject entry(const char* url) const { return {{"url", url}, {"signature", signature}}; }
};

TEST_F(UpdateManifest, ReadsThePlatformEntryOrTheSinglePackage) {
  const QJsonObject by_platform{
      {"version", "0.2.0-beta.1"},
      {"notes", "Faster rooms"},
      {"pub_date", "2024-05-01T10:00:00Z"},
      {"platforms",
       QJsonObject{{"windows-x86_64", entry("https://dl.example/win.exe")},
                   {"linux-x86_64", entry("https://dl.example/parlune")}}},
  };
  auto release = read(by_platform);
  ASSERT_TRUE(release.ok()) << release.error().message;
  const auto& r = release.value();
  EXPECT_EQ(r.version_text, "0.2.0-beta.1");
  // version holds the parsed semantic version, while version_text keeps the string as written,
  // pre-release tag included.
  EXPECT_EQ(r.version, *parlune::config::parse_semver("0.2.0-beta.1"));
  EXPECT_EQ(r.notes, QStringLiteral("Faster rooms"));
  EXPECT_EQ(r.pub_date, QStringLiteral("2024-05-01T10:00:00Z"));
  // Only the linux-x86_64 entry's address is taken, and the windows entry is ignored.
  EXPECT_EQ(r.url, QUrl("https://dl.example/parlune"));
  // raw keeps the whole manifest object, not just the chosen entry.
  EXPECT_EQ(r.raw, by_platform);

  // A single-entry manifest with a plain-http loopback address is accepted, since plain http is
  // admitted to loopback.
  QJsonObject single = entry("http://127.0.0.1:8940/updates/packages/p");
  single.insert("version", "1.0.0");
  release = read(single);
  ASSERT_TRUE(release.ok()) << release.error().message;
  EXPECT_EQ(release.value().url, QUrl("http://127.0.0.1:8940/updates/packages/p"));
  // notes and pub_date are optional: when absent they stay empty instead of causing a failure.
  EXPECT_FALSE(release.value().notes);
  EXPECT_FALSE(release.value().pub_date);
}

TEST_F(UpdateManifest, RefusesWhatCannotBeInstalledSafely) {
  // Adds a version to an entry and serialises it; the default version is valid, so each case fails
  // only for its own reason.
  const auto with = [&](QJsonObject e, const char* version = "1.0.0") {
    e.insert("version", version);
    return QJsonDocument(e).toJson();
  };
  QJsonObject unsigned_entry = entry("https://dl.example/p");
  unsigned_entry.remove("signature");
  QJsonObject their_entry = entry("https://dl.example/p");
  their_entry.insert("signature", their_signature);
  QJsonObject bad_signature = entry("https://dl.example/p");
  // A signature file that stops after two lines is valid base64 but not a complete signature file.
  bad_signature.insert("signature", QString::fromStdString(to_base64("untrusted comment: x\nshort\n")));
  QJsonObject empty_signature = entry("https://dl.example/p");
  // An empty string is refused as not base64, before any parsing of the signature file.
  empty_signature.insert("signature", "");
  QJsonObject numeric_notes = entry("https://dl.example/p");
  numeric_notes.insert("notes", 3);

  struct Case {
    const char* what;
    QByteArray body;
    const char* refusal;
  };
  // The first body is an HTML error page such as a proxy returns. A JSON array is valid JSON, yet
  // it is still refused because only an object is read.
  const std::vector<Case> cases{
      {"not JSON", "<html>502 Bad Gateway</html>", "not a JSON object"},
      {"a JSON list", "[]", "not a JSON object"},
      {"no version", QJsonDocument(entry("https://dl.example/p")).toJson(), "not a semantic version"},
      {"a version with a v", with(entry("https://dl.example/p"), "v1.0.0"), "not a semantic version"},
      {"no signature", with(unsigned_entry), "no signature"},
      {"a signature by another key", with(their_entry), "not with the configured key"},
      {"a truncated signature", with(bad_signature), "not a complete minisign signature file"},
      {"an empty signature", with(empty_signature), "the update signature is not base64 text"},
      {"plain http elsewhere", with(entry("http://dl.example/p")), "neither https nor on this machine"},
      {"no address", with(QJsonObject{{"signature", signature}}), "no package address"},
      {"notes that are no text", with(numeric_notes), "notes is not text"},
      {"no entry for this platform",
       with(QJsonObject{{"platforms", QJsonObject{{"windows-x86_64", entry("https://dl.example/w")}}}}),
       "no package for linux-x86_64"},
  };
  for (const auto& c : cases) {
    // read_manifest is called directly on the raw bytes because several bodies are not JSON
    // objects and could not go through read().
    const auto release = read_manifest(c.body, QStringLiteral("linux-x86_64"), key);
    ASSERT_FALSE(release.ok()) << c.what << " was accepted";
    const std::string& why = release.error().message;
    EXPECT_NE(why.find(c.refusal), std::string::npos) << c.what << ": " << why;
  }
}

// Plain http is allowed only to a numeric loopback address, so any 127.x.y.z address or ::1
// passes. The name localhost, private ranges, other schemes, https without a host and unparsable
// text are all refused.
TEST(UpdateUrl, HttpsAnywherePlainHttpOnlyToLoopback) {
  for (const char* ok : {"https://api.example.com/updates/x.json", "http://127.0.0.1:8940/u", "http://[::1]:1/u",
                         "http://127.3.2.1/u"}) {
    EXPECT_TRUE(admit_url(QUrl(ok)).ok()) << ok;
  }
  for (const char* bad : {"http://api.example.com/u", "http://localhost/u", "http://10.0.0.1/u", "ftp://127.0.0.1/u",
                          "file:///etc/passwd", "https:///nohost", "not a url"}) {
    EXPECT_FALSE(admit_url(QUrl(bad)).ok()) << bad;
  }
  // The {{target}} and {{arch}} placeholders take linux and x86_64, which gives linux-x86_64.json.
  EXPECT_EQ(endpoint_url("https://api.example.com/updates/{{target}}-{{arch}}.json", "linux", "x86_64"),
            QUrl("https://api.example.com/updates/linux-x86_64.json"));
}

}  // namespace
