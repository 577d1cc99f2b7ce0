#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <string_view>

namespace parlune::services::updater {

// Why the updater may not fetch `url` (manifests, packages and their redirects), or nothing:
// https anywhere, plain http only to this machine's loopback address (the development service).
std::optional<QString> refuse_url(const QUrl& url);

// A configured endpoint with {{target}} and {{arch}} filled in.
QUrl endpoint_url(std::string_view endpoint, std::string_view target, std::string_view arch);

}  // namespace parlune::services::updater
