#pragma once

#include <QNetworkReply>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace parlune::services::updater {

// A GET the updater makes: every redirect is held to the same address rules as the first
// address. `reason` is set when the updater itself ended the request (a refused redirect, a time-out).
struct UpdateRequest {
  QNetworkReply* reply = nullptr;
  std::shared_ptr<QString> reason;
};

// `idle_timeout_ms` ends a transfer that receives nothing for that long; 0 for none.
UpdateRequest start_update_get(QNetworkAccessManager& network, const QUrl& url, int idle_timeout_ms);

// The reply's error as text for the page, preferring our own reason over Qt's.
QString failure_text(const UpdateRequest& request);

}  // namespace parlune::services::updater
