#include "services/updater/manifest_fetch.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <memory>

#include "services/updater/update_request.h"

namespace parlune::services::updater {
namespace {

// Manifests are a few hundred bytes; this bounds what a hostile server makes us hold.
constexpr qint64 kMaxManifestBytes = 1 << 20;

// Moves what has arrived into `body`, never past one byte over the limit; false once the body is
// over it. Counted here, on the bytes themselves: a declared length may lie or be missing, and
// the whole body may have arrived before anyone heard of its size.
bool take_arrived(QNetworkReply& reply, QByteArray& body) {
  body += reply.read(kMaxManifestBytes + 1 - body.size());
  return body.size() <= kMaxManifestBytes;
}

QString too_large() { return QStringLiteral("the update manifest is larger than %1 bytes").arg(kMaxManifestBytes); }

}  // namespace

void fetch_manifest(QNetworkAccessManager& network, const QUrl& url, int timeout_ms,
                    std::function<void(ManifestReply)> done) {
  // One deadline for the whole check, ours, so a time-out says what it is.
  const UpdateRequest request = start_update_get(network, url, 0);
  QNetworkReply* reply = request.reply;
  // Qt stops reading from the server once this much waits to be read.
  reply->setReadBufferSize(kMaxManifestBytes + 1);
  auto body = std::make_shared<QByteArray>();
  QTimer::singleShot(timeout_ms, reply, [request, timeout_ms] {
    *request.reason = QStringLiteral("the update check timed out after %1 ms").arg(timeout_ms);
    request.reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [request, body] {
    if (take_arrived(*request.reply, *body)) return;
    *request.reason = too_large();
    request.reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [request, body, done = std::move(done)] {
    QNetworkReply* r = request.reply;
    r->deleteLater();
    if (r->error() != QNetworkReply::NoError) return done(Error{failure_text(request).toStdString()});
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 204) return done(std::optional<QByteArray>());
    if (status != 200) return done(Error{"the update server answered HTTP " + std::to_string(status)});
    if (!take_arrived(*r, *body)) return done(Error{too_large().toStdString()});
    done(std::optional<QByteArray>(std::move(*body)));
  });
}

}  // namespace parlune::services::updater
