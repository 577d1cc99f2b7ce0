/*
 * Connects a page to the command router. post hands each request to dispatch with the page's
 * current origin and window label. Every reply or callback message leaves through send as a
 * deliver signal queued on the endpoint's thread. origin_of produces the origin text that all
 * these checks compare.
 */
#include "shell/bridge/ipc_endpoint.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QUrl>
#include <QWebEnginePage>
#include <utility>

#include "shell/bridge/command_router.h"

namespace parlune::shell {

QString origin_of(const QUrl& url) {
  // Invalid or host-less addresses, such as about:blank, give "null", the way opaque origins are
  // written.
  if (!url.isValid() || url.host().isEmpty()) return QStringLiteral("null");
  QString origin = url.scheme() + QStringLiteral("://") + url.host();
  // The port is written only when the URL states one, since QUrl::port gives -1 otherwise.
  if (url.port() != -1) origin += ':' + QString::number(url.port());
  return origin;
}

IpcEndpoint::IpcEndpoint(QWebEnginePage* page, QString window_label, const CommandRouter& router, QObject* parent)
    : QObject(parent), page_(page), window_label_(std::move(window_label)), router_(router) {}

void IpcEndpoint::post(const QString& message) {
  // The QPointer reads null once the page is destroyed, so posts that arrive after that are
  // dropped.
  if (!page_) return;
  // The origin is the page's own address at the time of the call, never what the page claims.
  router_.dispatch(message, origin_of(page_->url()), window_label_, [this](QString reply) { send(std::move(reply)); });
}

void IpcEndpoint::call_back(double callback_id, const QJsonValue& payload) {
  const QJsonObject msg{{"callback", callback_id}, {"payload", payload}};
  send(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
}

void IpcEndpoint::send(QString text) {
  QMetaObject::invokeMethod(
      this, [this, text = std::move(text)] { emit deliver(text); }, Qt::QueuedConnection);
}

}  // namespace parlune::shell
