#pragma once

#include <QByteArray>
#include <QUrl>
#include <functional>
#include <optional>

#include "result/result.h"

class QNetworkAccessManager;

namespace parlune::services::updater {

// The manifest's bytes, or nothing when the server says there is no update (HTTP 204).
using ManifestReply = Result<std::optional<QByteArray>>;

// Fetches a manifest, giving up after `timeout_ms` in all. `done` is called once, on the event loop.
void fetch_manifest(QNetworkAccessManager& network, const QUrl& url, int timeout_ms,
                    std::function<void(ManifestReply)> done);

}  // namespace parlune::services::updater
