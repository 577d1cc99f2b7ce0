#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

#include "config/semver.h"
#include "services/updater/minisign.h"
#include "result/result.h"

namespace parlune::services::updater {

// What a manifest offers this platform.
struct UpdateRelease {
  QString version_text;
  config::SemVer version;
  std::optional<QString> notes;
  std::optional<QString> pub_date;
  QUrl url;
  MinisignSignature signature;
  QJsonObject raw;
};

// Reads a manifest: {version, notes?, pub_date?} with either url + signature or `platforms`
// mapping platform keys ("linux-x86_64") to url + signature. The signature must be one `key`
// can check; the package address must be one the updater may fetch.
Result<UpdateRelease> read_manifest(const QByteArray& body, const QString& platform_key, const MinisignKey& key);

}  // namespace parlune::services::updater
