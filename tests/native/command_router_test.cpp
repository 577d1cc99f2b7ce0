/*
 * Tests that CommandRouter lets a handler run only after the invoke key, the origin, the
 * permission callback and the command name all pass. A request that has an id but fails a check
 * gets an error reply carrying that id. Text that is not an object with a numeric id gets no reply
 * at all. Fixture registers one counting handler under three commands and captures the reply
 * through dispatch's callback.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <string>

#include "shell/bridge/command_router.h"

using parlune::shell::CommandCall;
using parlune::shell::CommandRouter;
using parlune::shell::Respond;

namespace {

const QString kApp = "app://parlune";
// The whole key is compared: a one-character change or a prefix of it is refused.
const std::string kKey = "00112233445566778899aabbccddeeff";

// Grants plugin:window|* to the window "main" from the app only, like the real permission set,
// and passes the program's own commands, which (like take_crash_reports) need no grant.
parlune::Result<> acl(std::string_view cmd, std::string_view label, std::string_view origin) {
  if (!cmd.starts_with("plugin:")) return {};
  if (cmd.starts_with("plugin:window|") && label == "main" && origin == "app://parlune") return {};
  // The refusal test expects this text verbatim, so the router must pass it through unchanged.
  return parlune::Error{"Command " + std::string(cmd) + " not allowed by ACL"};
}

struct Fixture {
  CommandRouter router{kKey, kApp, acl};
  int runs = 0;
  QByteArray last_bytes;
  Fixture() {
    // Echoes the command name as the value and records the bytes, so tests can see which command
    // ran and what payload reached it.
    const auto handler = [this](const CommandCall& call, Respond respond) {
      ++runs;
      last_bytes = call.bytes;
      respond(QJsonValue(call.cmd));
    };
    router.add("plugin:window|title", handler);
    router.add("plugin:fs|read_file", handler);
    router.add("take_crash_reports", handler);
  }
  // Returns the reply, or an empty object when the request was dropped.
  QJsonObject call(const QJsonObject& request, const QString& origin = kApp, const QString& label = "main") {
    QJsonObject reply;
    router.dispatch(QString::fromUtf8(QJsonDocument(request).toJson()), origin, label,
                    [&](const QString& text) { reply = QJsonDocument::fromJson(text.toUtf8()).object(); });
    return reply;
  }
};

QJsonObject req(const QString& cmd, const QString& key = QString::fromStdString(kKey)) {
  // Every request uses id 7, which refusal replies must echo, and empty args.
  return {{"id", 7}, {"key", key}, {"cmd", cmd}, {"args", QJsonObject{}}};
}

}  // namespace

struct RefusalCase {
  const char* name;
  QJsonObject request;
  QString origin;
  QString label;
  QString error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// A refusal still answers with the request's id and ok false, and runs staying zero shows that
// every check happens before the handler.
TEST_P(Refusals, NeverRunTheHandler) {
  Fixture f;
  const RefusalCase& c = GetParam();
  const QJsonObject reply = f.call(c.request, c.origin, c.label);
  EXPECT_EQ(reply.value("id").toInt(), 7);
  EXPECT_EQ(reply.value("ok").toBool(true), false);
  EXPECT_EQ(reply.value("error").toString(), c.error);
  EXPECT_EQ(f.runs, 0);
}

// Origins must equal the app's exactly, so "null" and a longer look-alike fail; the permission
// callback is asked per window label; unknown commands and bytes that are not base64 are refused
// too. take_crash_reports is used where the callback would pass it, so only the origin check can
// stop it.
INSTANTIATE_TEST_SUITE_P(
    Bridge, Refusals,
    ::testing::Values(
        RefusalCase{"no key", QJsonObject{{"id", 7}, {"cmd", "plugin:window|title"}}, kApp, "main",
                    "IPC call refused: invalid invoke key"},
        RefusalCase{"wrong key", req("plugin:window|title", "00112233445566778899aabbccddeefe"), kApp, "main",
                    "IPC call refused: invalid invoke key"},
        RefusalCase{"key prefix", req("plugin:window|title", "0011"), kApp, "main",
                    "IPC call refused: invalid invoke key"},
        RefusalCase{"remote origin", req("plugin:window|title"), "https://evil.example", "main",
                    "IPC call refused: origin https://evil.example is not the app"},
        RefusalCase{"opaque origin", req("take_crash_reports"), "null", "main",
                    "IPC call refused: origin null is not the app"},
        RefusalCase{"look-alike origin", req("take_crash_reports"), "app://parlune.evil", "main",
                    "IPC call refused: origin app://parlune.evil is not the app"},
        RefusalCase{"not granted", req("plugin:fs|read_file"), kApp, "main",
                    "Command plugin:fs|read_file not allowed by ACL"},
        RefusalCase{"other window", req("plugin:window|title"), kApp, "second",
                    "Command plugin:window|title not allowed by ACL"},
        RefusalCase{"unknown command", req("nothing_here"), kApp, "main", "Command nothing_here not found"},
        RefusalCase{"bad base64", [] {
                      // A bytes field that fails to decode is refused before any handler sees it.
                      QJsonObject r = req("plugin:window|title");
                      r.insert("bytes", "%%%");
                      return r;
                    }(),
                    kApp, "main", "IPC call refused: payload is not base64"}));

// Three runs: a granted plugin command, the app's own command, and one whose base64 bytes reach
// the handler decoded, including a zero byte and a 0xff byte.
TEST(Bridge, RunsGrantedAndOwnCommandsAndDecodesBytesOnce) {
  Fixture f;
  EXPECT_EQ(f.call(req("plugin:window|title")).value("value").toString(), "plugin:window|title");
  // The app's own command needs no grant.
  EXPECT_EQ(f.call(req("take_crash_reports")).value("ok").toBool(), true);
  QJsonObject with_bytes = req("plugin:window|title");
  // The length 5 is given because the literal begins with a NUL, which would otherwise end it at
  // zero bytes.
  with_bytes.insert("bytes", QString::fromLatin1(QByteArray("\x00\xff" "abc", 5).toBase64()));
  EXPECT_EQ(f.call(with_bytes).value("ok").toBool(), true);
  EXPECT_EQ(f.last_bytes, QByteArray("\x00\xff" "abc", 5));
  EXPECT_EQ(f.runs, 3);
}

TEST(Bridge, DropsWhatIsNotAnEnvelope) {
  Fixture f;
  // None of these is an object with a numeric id: empty, not JSON, an array, no id, and a string
  // id.
  for (const char* raw : {"", "not json", "[]", "{\"cmd\":\"take_crash_reports\"}", "{\"id\":\"7\"}"}) {
    bool replied = false;
    f.router.dispatch(raw, kApp, "main", [&](const QString&) { replied = true; });
    EXPECT_FALSE(replied) << raw;
  }
  EXPECT_EQ(f.runs, 0);
}
