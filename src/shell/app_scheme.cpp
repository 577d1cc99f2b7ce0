#include "shell/app_scheme.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "shell/asset_path.h"

namespace parlune::shell {

void register_app_scheme() {
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure so the page is a secure context (microphone, Web Crypto); CORS-enabled so module
  // scripts and workers load from it.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

AppSchemeHandler::AppSchemeHandler(std::unique_ptr<AssetSource> source, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), source_(std::move(source)) {}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != QLatin1String(kAppHost) || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const auto path = normalize_asset_path(url.path(QUrl::FullyEncoded).toStdString());
  if (!path) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  std::string served = *path;
  auto bytes = source_->read(served);
  if (!bytes) {
    served = "index.html";
    bytes = source_->read(served);
  }
  if (!bytes) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(*bytes);
  job->reply(QByteArray(content_type_for(served).data(), static_cast<qsizetype>(content_type_for(served).size())),
             buffer);
}

}  // namespace parlune::shell
