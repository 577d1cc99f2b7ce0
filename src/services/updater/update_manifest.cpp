#include "services/updater/update_manifest.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "services/updater/update_url.h"

namespace parlune::services::updater {
namespace {

std::string text(const QString& s) { return s.toStdString(); }

// A field that may be absent; present, it must be text.
Result<std::optional<QString>> optional_text(const QJsonObject& object, const char* name) {
  const QJsonValue value = object.value(QLatin1String(name));
  if (value.isUndefined() || value.isNull()) return std::optional<QString>();
  if (!value.isString()) return "the update manifest's " + std::string(name) + " is not text";
  return std::optional<QString>(value.toString());
}

}  // namespace

Result<UpdateRelease> read_manifest(const QByteArray& body, const QString& platform_key, const MinisignKey& key) {
  QJsonParseError parse_error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) {
    return std::string("the update manifest is not a JSON object");
  }
  UpdateRelease out;
  out.raw = doc.object();

  out.version_text = out.raw.value("version").toString();
  const auto version = config::parse_semver(out.version_text.toStdString());
  if (!version) return "the update manifest's version '" + text(out.version_text) + "' is not a semantic version";
  out.version = *version;

  auto notes = optional_text(out.raw, "notes");
  if (const auto* e = error_of(notes)) return *e;
  out.notes = std::get<0>(notes);
  auto date = optional_text(out.raw, "pub_date");
  if (const auto* e = error_of(date)) return *e;
  out.pub_date = std::get<0>(date);

  QJsonObject entry = out.raw;
  if (out.raw.contains("platforms")) {
    const QJsonValue platform = out.raw.value("platforms").toObject().value(platform_key);
    if (!platform.isObject()) return "the update manifest has no package for " + text(platform_key);
    entry = platform.toObject();
  }
  const QJsonValue url = entry.value("url");
  const QJsonValue signature = entry.value("signature");
  if (!url.isString()) return "the update manifest names no package address for " + text(platform_key);
  if (!signature.isString()) return "the update manifest has no signature for " + text(platform_key);

  out.url = QUrl(url.toString(), QUrl::StrictMode);
  if (const auto refused = refuse_url(out.url)) return text(*refused);
  auto parsed = parse_signature(signature.toString().toStdString());
  if (const auto* e = error_of(parsed)) return *e;
  out.signature = std::get<0>(std::move(parsed));
  if (const auto refused = check_signer(key, out.signature)) return *refused;
  return out;
}

}  // namespace parlune::services::updater
