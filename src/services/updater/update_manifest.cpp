/*
 * Turns a manifest body into the release it offers one platform, refusing anything the updater
 * could not later fetch or verify. Checks run in order (JSON object, semantic version, optional
 * notes and date, the platform's entry, its url and signature, the address, the signature's form
 * and its signer), and the first failure is returned as the result.
 */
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
  if (!value.isString()) return Error{"the update manifest's " + std::string(name) + " is not text"};
  return std::optional<QString>(value.toString());
}

}  // namespace

Result<UpdateRelease> read_manifest(const QByteArray& body, const QString& platform_key, const MinisignKey& key) {
  QJsonParseError parse_error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) {
    return Error{"the update manifest is not a JSON object"};
  }
  UpdateRelease out;
  // The whole object is kept; besides being passed on as rawJson, it is what the service compares
  // to recognise the same manifest found again.
  out.raw = doc.object();

  // A missing or non-text version becomes empty text and is left to the semver check.
  out.version_text = out.raw.value("version").toString();
  const auto version = config::parse_semver(out.version_text.toStdString());
  if (!version) return Error{"the update manifest's version '" + text(out.version_text) + "' is not a semantic version"};
  out.version = *version;

  auto notes = optional_text(out.raw, "notes");
  if (!notes.ok()) return std::move(notes).error();
  out.notes = std::move(notes).value();
  auto date = optional_text(out.raw, "pub_date");
  if (!date.ok()) return std::move(date).error();
  out.pub_date = std::move(date).value();

  // Without `platforms`, url and signature are read from the top level.
  QJsonObject entry = out.raw;
  // Once `platforms` is present the top-level url is ignored; a non-object `platforms` reads as
  // empty, so no package is found.
  if (out.raw.contains("platforms")) {
    const QJsonValue platform = out.raw.value("platforms").toObject().value(platform_key);
    if (!platform.isObject()) return Error{"the update manifest has no package for " + text(platform_key)};
    entry = platform.toObject();
  }
  const QJsonValue url = entry.value("url");
  const QJsonValue signature = entry.value("signature");
  if (!url.isString()) return Error{"the update manifest names no package address for " + text(platform_key)};
  if (!signature.isString()) return Error{"the update manifest has no signature for " + text(platform_key)};

  out.url = QUrl(url.toString(), QUrl::StrictMode);
  if (auto allowed = admit_url(out.url); !allowed.ok()) return std::move(allowed).error();
  auto parsed = parse_signature(signature.toString().toStdString());
  if (!parsed.ok()) return std::move(parsed).error();
  out.signature = std::move(parsed).value();
  // A signature from another key is refused at check time, before anything is downloaded.
  if (auto signer = check_signer(key, out.signature); !signer.ok()) return std::move(signer).error();
  return out;
}

}  // namespace parlune::services::updater
