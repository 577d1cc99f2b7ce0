/*
 * Streams an update package over HTTP into a new file in the staging folder, hashing each piece as
 * it is written. One shared Transfer holds the request, the open file, its StagedFile, the hasher
 * and the byte counts. readyRead drives receive, which on the first data runs start to check the
 * status and declared length; finished drives finish, which turns the end state into a
 * DownloadedPackage or an error for events.done. A breached limit aborts the reply after storing
 * its reason, and finish reports that reason through failure_text.
 */
#include "services/updater/package_download.h"

#include <QNetworkAccessManager>
#include <QTemporaryFile>
#include <QTimer>
#include <memory>

#include "platform/updates.h"
#include "services/updater/update_request.h"

namespace parlune::services::updater {
namespace {

// Far above any installer we ship; a server that declares or sends more is refused.
constexpr qint64 kMaxPackageBytes = qint64{1} << 30;
// A download that receives nothing for this long has stalled.
constexpr int kIdleTimeoutMs = 30'000;

// Kept alive by the shared pointer in the finished handler; the readyRead handler only holds a
// plain pointer to it.
struct Transfer {
  UpdateRequest request;
  std::unique_ptr<QTemporaryFile> file;
  // Set as soon as the file exists, so every failure path deletes the file; emptied by finish on
  // success.
  std::optional<StagedFile> staged;
  FileHasher hasher;
  // Absent when the server sends no Content-Length.
  std::optional<qint64> declared;
  qint64 received = 0;
  // Makes start's checks and the started event happen once, whether first reached from receive or
  // from finish.
  bool started = false;
  DownloadEvents events;

  int status() const { return request.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

  // The reason is stored before abort so that finish, reached through the abort, reports it
  // instead of Qt's generic text.
  void stop(const QString& reason) {
    *request.reason = reason;
    request.reply->abort();
  }

  // The headers are final once the body starts (redirects are behind us).
  bool start() {
    if (started) return true;
    started = true;
    // Only 200 is accepted; a 206 or 204 is refused as well as errors.
    if (status() != 200) {
      stop(QStringLiteral("the update server answered HTTP %1").arg(status()));
      return false;
    }
    const QVariant length = request.reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) declared = length.toLongLong();
    if (declared && *declared > kMaxPackageBytes) {
      stop(QStringLiteral("the update package is larger than %1 bytes").arg(kMaxPackageBytes));
      return false;
    }
    // Emitted once, before any progress event.
    events.started(declared);
    return true;
  }

  void receive() {
    // After a refused start the reply is aborting, so remaining data is left unread.
    if (!start()) return;
    const QByteArray piece = request.reply->readAll();
    if (piece.isEmpty()) return;
    received += piece.size();
    // With 1000 bytes declared, a running total of 1200 stops the transfer; without a declaration
    // the cap is 1 GiB (1 << 30).
    if (received > kMaxPackageBytes || (declared && received > *declared)) {
      return stop(QStringLiteral("the update server sent more than it declared"));
    }
    // A short write stops the download, so the hash never covers bytes missing from the file.
    if (file->write(piece) != piece.size()) return stop(QStringLiteral("cannot write the update package: %1").arg(file->errorString()));
    hasher.add({reinterpret_cast<const unsigned char*>(piece.constData()), static_cast<std::size_t>(piece.size())});
    events.progress(piece.size());
  }

  Result<DownloadedPackage> finish() {
    // Flushed before close so a failed final write is caught; close reports nothing.
    const bool flushed = file->flush();
    file->close();
    // Network errors are checked first; these include the aborts made by stop.
    if (request.reply->error() != QNetworkReply::NoError) return Error{failure_text(request).toStdString()};
    // A reply that finished without ever delivering data still gets its status checked here.
    if (!start()) return Error{failure_text(request).toStdString()};
    if (!flushed) return Error{"cannot write the update package: " + file->errorString().toStdString()};
    // A server declaring 1000 bytes but sending 600 is refused here.
    if (declared && received != *declared) {
      return Error{"the download ended after " + std::to_string(received) + " of " + std::to_string(*declared) + " bytes"};
    }
    // Moving the StagedFile out leaves an empty path behind, so the later reset deletes nothing
    // delivered.
    return DownloadedPackage{std::move(*staged), hasher.finish()};
  }
};

}  // namespace

void download_package(QNetworkAccessManager& network, const QUrl& url, const std::filesystem::path& folder,
                      DownloadEvents events) {
  // QTemporaryFile replaces the XXXXXX with unique characters; the prefix marks the file as a
  // partial package.
  const std::string name = std::string(platform::kPartialPackagePrefix) + "XXXXXX";
  auto file = std::make_unique<QTemporaryFile>(QString::fromStdString((folder / name).string()));
  // Deleting the file is left to StagedFile, so closing or destroying the QTemporaryFile keeps it.
  file->setAutoRemove(false);
  if (!file->open()) {
    // No request is made; done is the only event.
    return events.done(Error{"cannot write the update next to the program: " + file->errorString().toStdString()});
  }
  auto transfer = std::make_shared<Transfer>();
  transfer->staged.emplace(file->fileName().toStdString());
  transfer->file = std::move(file);
  transfer->events = std::move(events);
  transfer->request = start_update_get(network, url, kIdleTimeoutMs);
  QNetworkReply* reply = transfer->request.reply;
  // The reply is the handler's context object, so the handler goes with the reply.
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [t = transfer.get()] { t->receive(); });
  QObject::connect(reply, &QNetworkReply::finished, reply, [transfer] {
    // The reply is deleted after this handler returns to the event loop, not during it.
    transfer->request.reply->deleteLater();
    Result<DownloadedPackage> result = transfer->finish();
    transfer->staged.reset();  // a failed download leaves nothing behind, before anyone hears of it
    transfer->events.done(std::move(result));
  });
}

}  // namespace parlune::services::updater
