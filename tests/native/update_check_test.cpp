/*
 * Tests the update manifest fetch and the updater's page commands against a local HTTP server that
 * sends fixed raw bytes. UpdateCheck gives each test a Qt application, a temporary folder holding
 * a small file signed by a fresh key pair, and manifests of an exact byte size. The size test
 * feeds fetch_manifest many framings of the body. UpdaterCommands routes JSON commands through a
 * CommandRouter to an UpdaterService, then checks which checked updates stay downloadable and how
 * much heap repeated checks keep.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <optional>
#include <string>

#include "minisign_cli.h"
#include "services/updater/manifest_fetch.h"
#include "services/updater/updater_service.h"
#include "temp_folder.h"

namespace {

using namespace parlune::services::updater;
using parlune::shell::CommandRouter;

constexpr int kMiB = 1 << 20;

// An HTTP server on the loopback address that answers every request with the same bytes, head
// and body as written, all at once, and then closes the connection.
class RawHttpServer {
 public:
  // Listens on a loopback port the system picks; url reads that port back.
  RawHttpServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* peer = server_.nextPendingConnection()) {
        QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        // Buffers until the blank line that ends the request head, then answers once and closes; a
        // request body is never waited for.
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
          request_ += peer->readAll();
          if (!request_.contains("\r\n\r\n")) return;
          request_.clear();
          peer->write(answer_);
          peer->disconnectFromHost();
        });
      }
    });
  }
  // Each header line in head must end with CRLF; the extra CRLF here ends the header block, so the
  // body follows exactly as written.
  void answer(QByteArray head, const QByteArray& body) { answer_ = head + "\r\n" + body; }
  QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path); }

 private:
  QTcpServer server_;
  QByteArray request_;
  QByteArray answer_;
};

QByteArray with_length(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
}

// Frames the body in pieces of 65536 bytes, each led by its size in hex. Example: 70000 bytes
// gives 10000 and 65536 bytes, then 1170 and 4464 bytes, then the zero chunk that ends the body.
QByteArray chunked(const QByteArray& body) {
  QByteArray out;
  for (qsizetype at = 0; at < body.size(); at += 65536) {
    const QByteArray piece = body.mid(at, 65536);
    out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
  }
  return out + "0\r\n\r\n";
}

class UpdateCheck : public ::testing::Test {
 protected:
  // Declared before app, because members are built in order and the application keeps argc and
  // argv.
  int argc = 1;
  char name[8] = "test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  TempFolder folder;
  RawHttpServer server;
  MinisignKeyPair ours{folder.path(), "ours"};
  QString signature;

  void SetUp() override {
    write_file(folder.path() / "pkg", "package");
    signature = QString::fromStdString(to_base64(ours.sign(folder.path() / "pkg", "t")));
  }

  // A manifest that offers `version`, padded with notes to `size` bytes.
  QByteArray manifest(qsizetype size, const QString& version = "9.0.0") const {
    QJsonObject m{{"version", version}, {"url", server.url("p")}, {"signature", signature}, {"notes", ""}};
    // Measures the manifest with empty notes, then pads the notes so the compact JSON is exactly
    // size bytes. 'n' needs no escaping, so each character adds one byte: if bare were 200, a size
    // of 1048576 would give 1048376 notes.
    const qsizetype bare = QJsonDocument(m).toJson(QJsonDocument::Compact).size();
    m.insert("notes", QString(size - bare, 'n'));
    return QJsonDocument(m).toJson(QJsonDocument::Compact);
  }

  ManifestReply fetch() {
    QNetworkAccessManager network;
    std::optional<ManifestReply> got;
    QEventLoop loop;
    fetch_manifest(network, QUrl(server.url("m.json")), 60'000, [&](ManifestReply reply) {
      got = std::move(reply);
      loop.quit();
    });
    // The callback may already have run inside fetch_manifest; exec only when it has not, or the
    // loop would wait for a quit that already happened.
    if (!got) loop.exec();
    return std::move(*got);
  }
};

TEST_F(UpdateCheck, RefusesAManifestOverOneMebibyteHoweverItArrives) {
  struct Case {
    const char* what;
    QByteArray head;
    QByteArray body;
    bool kept;
  };
  // A manifest exactly at the limit is kept; one byte more is refused, whatever framing carries
  // it.
  const QByteArray limit = manifest(kMiB);
  const QByteArray over = manifest(kMiB + 1);
  const QByteArray big = manifest(8 * kMiB);
  const QByteArray no_length = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
  // The length says a few bytes; the chunks that follow are what the body is.
  const QByteArray lying = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nContent-Length: 100\r\n";
  // All cases use the same server in turn; a kept case must arrive whole, at exactly 1 MiB.
  const std::vector<Case> cases{
      {"1 MiB with its length", with_length(limit), limit, true},
      {"1 MiB without a length", no_length, limit, true},
      {"1 MiB in chunks under a lying length", lying, chunked(limit), true},
      {"1 MiB and a byte with its length", with_length(over), over, false},
      {"1 MiB and a byte without a length", no_length, over, false},
      {"1 MiB and a byte in chunks under a lying length", lying, chunked(over), false},
      {"8 MiB without a length", no_length, big, false},
      {"8 MiB in chunks under a lying length", lying, chunked(big), false},
  };
  for (const auto& c : cases) {
    server.answer(c.head, c.body);
    const ManifestReply reply = fetch();
    if (c.kept) {
      ASSERT_TRUE(reply.ok()) << c.what << ": " << reply.error().message;
      ASSERT_TRUE(reply.value().has_value()) << c.what;
      EXPECT_EQ(reply.value()->size(), kMiB) << c.what;
    } else {
      ASSERT_FALSE(reply.ok()) << c.what << " was read";
      EXPECT_EQ(reply.error().message, "the update manifest is larger than 1048576 bytes") << c.what;
    }
  }
}

// The service behind the page's updater commands, with the real check against the server.
class UpdaterCommands : public UpdateCheck {
 protected:
  const QString app_origin = "app://parlune";
  const std::string key = "00112233445566778899aabbccddeeff";
  // The third argument returns success for any three strings it is given.
  CommandRouter router{key, app_origin, [](std::string_view, std::string_view, std::string_view) { return parlune::Result<>(); }};
  std::unique_ptr<UpdaterService> service;
  double next_id = 1;

  void SetUp() override {
    UpdateCheck::SetUp();
    // The server answers the package URL with the manifest too, so the downloaded bytes never
    // match the signature of the signed file.
    UpdaterSettings settings{.endpoints = {server.url("m.json").toStdString()},
                             .key = parse_public_key(ours.public_key()).value(),
                             .current_version = *parlune::config::parse_semver("0.1.0"),
                             .current_version_text = "0.1.0",
                             .install_mode = "quiet",
                             .program = folder.path() / "parlune"};
    service = std::make_unique<UpdaterService>(std::move(settings), [](double, const QJsonValue&) {});
    service->add_commands(router);
  }

  // The reply envelope of one command from the page.
  QJsonObject call(const char* cmd, const QJsonObject& args) {
    // Each request gets a fresh id and carries the router's key; dispatch answers through the
    // callback.
    const QJsonObject request{{"id", next_id++}, {"key", QString::fromStdString(key)}, {"cmd", cmd}, {"args", args}};
    std::optional<QJsonObject> reply;
    QEventLoop loop;
    router.dispatch(QString::fromUtf8(QJsonDocument(request).toJson()), app_origin, "main", [&](const QString& text) {
      reply = QJsonDocument::fromJson(text.toUtf8()).object();
      loop.quit();
    });
    if (!reply) loop.exec();
    return *reply;
  }
  double check() {
    const QJsonObject reply = call("plugin:updater|check", {{"timeout", 60'000}});
    EXPECT_TRUE(reply.value("ok").toBool()) << reply.value("error").toString().toStdString();
    return reply.value("value").toObject().value("rid").toDouble();
  }
  // The download's refusal: the package here is no package, so every download that starts fails.
  std::string download(double rid) {
    const QJsonObject reply = call("plugin:updater|download", {{"rid", rid}, {"onEvent", 1}});
    return reply.value("error").toString().toStdString();
  }
};

std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  // glibc's bytes in use: uordblks from the arenas plus hblkhd from blocks mapped on their own.
  return info.uordblks + info.hblkhd;
}

TEST_F(UpdaterCommands, RepeatedChecksHoldOnlyWhatALaterDownloadCanAskFor) {
  int checks = 0;
  // A server that offers another version at every check, or the same one again.
  const auto offer = [&](bool another = true) {
    if (another) ++checks;
    const QByteArray body = manifest(kMiB - 100, QStringLiteral("9.0.%1").arg(checks));
    server.answer(with_length(body), body);
    return check();
  };
  // Three warm-up checks first, so allocations made once by the early checks do not count as
  // growth.
  for (int i = 0; i < 3; ++i) offer();
  const std::size_t settled = heap_in_use();
  // Thirty checks near 1 MiB each would keep about 30 MiB if every update were held with its
  // manifest.
  for (int i = 0; i < 30; ++i) offer();
  // Each update held with its manifest would be more than 1 MiB.
  EXPECT_LT(heap_in_use(), settled + 8 * kMiB);

  const auto unknown = [](double rid) { return "no checked update has the rid " + std::to_string(static_cast<int>(rid)); };
  const std::string refused = "the update package does not match its signature";
  const double first = offer();
  const double second = offer();
  // Only the latest checked update, and any update a download has started for, keep their rids.
  // first was never downloaded, so the check that found second dropped it.
  EXPECT_EQ(download(first), unknown(first));
  EXPECT_EQ(download(second), refused);
  // The same update found again keeps its rid.
  EXPECT_EQ(offer(false), second);
  // A check during a download: the page may still ask for the update it was installing.
  const double third = offer();
  EXPECT_EQ(download(second), refused);
  const double fourth = offer();
  // third was never downloaded, so the check that found fourth dropped it; second, whose download
  // had started, is still kept.
  EXPECT_EQ(download(third), unknown(third));
  EXPECT_EQ(download(second), refused);
  EXPECT_EQ(download(fourth), refused);
}

}  // namespace
