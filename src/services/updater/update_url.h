#pragma once

#include <QString>
#include <QUrl>
#include <string_view>

#include "result/result.h"

namespace parlune::services::updater {

// Whether the updater may fetch `url` (manifests, packages and their redirects), else why not:
// https anywhere, plain http only to this machine's loopback address (the development service).
Result<> admit_url(const QUrl& url);

// A configured endpoint with {{target}} and {{arch}} filled in.
QUrl endpoint_url(std::string_view endpoint, std::string_view target, std::string_view arch);

}  // namespace parlune::services::updater
