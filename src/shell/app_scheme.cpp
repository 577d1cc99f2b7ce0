/*
 * Serves the app's assets to the web engine under its own URL scheme. register_app_scheme declares
 * the scheme to the engine, and install_app_scheme attaches a handler to one profile. The handler
 * checks each request's host and method, asks the asset source for the path and replies with the
 * body in a buffer.
 */
#include "shell/app_scheme.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "config/app_origin.h"

namespace parlune::shell {
namespace {

QByteArray scheme_name() {
  return QByteArray(config::kAppScheme.data(), static_cast<qsizetype>(config::kAppScheme.size()));
}

}  // namespace

void register_app_scheme() {
  QWebEngineUrlScheme scheme(scheme_name());
  // Host syntax gives these URLs an authority, so url.host() below and origin_of see a host for
  // the app.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure so the page is a secure context (microphone, Web Crypto); CORS-enabled so module
  // scripts and workers load from it.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void install_app_scheme(QWebEngineProfile* profile, std::unique_ptr<AssetSource> source) {
  profile->installUrlSchemeHandler(scheme_name(), new AppSchemeHandler(std::move(source), profile));
}

AppSchemeHandler::AppSchemeHandler(std::unique_ptr<AssetSource> source, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), source_(std::move(source)) {}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QString host = QString::fromUtf8(config::kAppHost.data(), static_cast<qsizetype>(config::kAppHost.size()));
  if (url.host() != host || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The path is handed on still percent-encoded, so any decoding is the source's job.
  auto reply = source_->serve(url.path(QUrl::FullyEncoded).toStdString());
  if (!reply) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Parented to the job, so the buffer lives while the engine reads from it and is deleted with
  // the job.
  auto* buffer = new QBuffer(job);
  buffer->setData(std::move(reply->body));
  job->reply(reply->content_type, buffer);
}

}  // namespace parlune::shell
