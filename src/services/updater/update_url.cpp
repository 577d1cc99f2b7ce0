/*
 * Holds the updater's address rule (https anywhere, http to a loopback address literal only) and
 * fills the {{target}} and {{arch}} placeholders of configured endpoints.
 */
#include "services/updater/update_url.h"

#include <QHostAddress>

namespace parlune::services::updater {

Result<> admit_url(const QUrl& url) {
  // A URL without a host, such as a file URL, is refused.
  if (!url.isValid() || url.host().isEmpty()) {
    return Error{QStringLiteral("the update address %1 is not valid").arg(url.toString()).toStdString()};
  }
  if (url.scheme() == QLatin1String("https")) return {};
  // Only an address literal: a name could resolve anywhere.
  if (url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback()) return {};
  return Error{QStringLiteral("the update address %1 is neither https nor on this machine").arg(url.toString()).toStdString()};
}

QUrl endpoint_url(std::string_view endpoint, std::string_view target, std::string_view arch) {
  QString text = QString::fromUtf8(endpoint.data(), static_cast<qsizetype>(endpoint.size()));
  // Every occurrence is replaced: "{{target}}/{{arch}}.json" with linux and x86_64 becomes
  // "linux/x86_64.json".
  text.replace(QLatin1String("{{target}}"), QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size())));
  text.replace(QLatin1String("{{arch}}"), QString::fromUtf8(arch.data(), static_cast<qsizetype>(arch.size())));
  // An invalid result is not refused here; callers run it through admit_url.
  return QUrl(text, QUrl::StrictMode);
}

}  // namespace parlune::services::updater
