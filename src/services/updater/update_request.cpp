/*
 * Starts the updater's GET requests: each redirect target must pass admit_url, transfers idle for
 * too long end, and the body arrives uncompressed. The reply is returned with a shared reason
 * string that the redirect handler fills before aborting, and failure_text prefers it over Qt's
 * own error text.
 */
#include "services/updater/update_request.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include "services/updater/update_url.h"

namespace parlune::services::updater {

UpdateRequest start_update_get(QNetworkAccessManager& network, const QUrl& url, int idle_timeout_ms) {
  QNetworkRequest request(url);
  // With this policy Qt waits for redirectAllowed before following, which gives the handler below
  // the chance to refuse.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setTransferTimeout(idle_timeout_ms);
  // Bytes as sent, so progress and the declared length count the same thing as the signature.
  request.setRawHeader("Accept-Encoding", "identity");
  // The reason is shared so the redirect handler and every copy of the request see the same text.
  UpdateRequest out{network.get(request), std::make_shared<QString>()};
  QObject::connect(out.reply, &QNetworkReply::redirected, out.reply,
                   [reply = out.reply, reason = out.reason](const QUrl& target) {
                     // resolved turns a relative Location into the full address that would be
                     // fetched.
                     if (const auto allowed = admit_url(reply->url().resolved(target)); !allowed.ok()) {
                       *reason = QStringLiteral("redirect refused: %1").arg(QString::fromStdString(allowed.error().message));
                       reply->abort();
                       return;
                     }
                     emit reply->redirectAllowed();
                   });
  return out;
}

QString failure_text(const UpdateRequest& request) {
  // An empty reason means Qt ended the request itself, so its own error text is used.
  return request.reason->isEmpty() ? request.reply->errorString() : *request.reason;
}

}  // namespace parlune::services::updater
