#include "services/updater/manifest_fetch.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include "services/updater/update_request.h"

namespace parlune::services::updater {
namespace {

// Manifests are a few hundred bytes; this bounds what a hostile server makes us hold.
constexpr qint64 kMaxManifestBytes = 1 << 20;

}  // namespace

void fetch_manifest(QNetworkAccessManager& network, const QUrl& url, int timeout_ms,
                    std::function<void(ManifestReply)> done) {
  // One deadline for the whole check, ours, so a time-out says what it is.
  const UpdateRequest request = start_update_get(network, url, 0);
  QNetworkReply* reply = request.reply;
  QTimer::singleShot(timeout_ms, reply, [request, timeout_ms] {
    *request.reason = QStringLiteral("the update check timed out after %1 ms").arg(timeout_ms);
    request.reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [request](qint64 received, qint64) {
    if (received <= kMaxManifestBytes) return;
    *request.reason = QStringLiteral("the update manifest is larger than %1 bytes").arg(kMaxManifestBytes);
    request.reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [request, done = std::move(done)] {
    QNetworkReply* r = request.reply;
    r->deleteLater();
    if (r->error() != QNetworkReply::NoError) return done(Error{failure_text(request).toStdString()});
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 204) return done(std::optional<QByteArray>());
    if (status != 200) return done(Error{"the update server answered HTTP " + std::to_string(status)});
    done(std::optional<QByteArray>(r->readAll()));
  });
}

}  // namespace parlune::services::updater
