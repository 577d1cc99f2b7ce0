#include "services/updater/updater_service.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QMetaObject>
#include <algorithm>

#include "platform/updates.h"
#include "services/command_values.h"
#include "services/updater/manifest_fetch.h"
#include "services/updater/package_download.h"
#include "services/updater/update_url.h"

namespace parlune::services::updater {

using shell::CommandCall;
using shell::Respond;

namespace {

// Used when the page names no time-out, so that a check always ends.
constexpr int kDefaultTimeoutMs = 30'000;
constexpr double kMaxTimeoutMs = 3'600'000;

QJsonValue text_or_null(const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(); }

QJsonObject channel_message(const char* name, QJsonObject data) {
  QJsonObject out{{"event", name}};
  if (!data.isEmpty()) out.insert("data", data);
  return out;
}

QString platform_key() {
  const std::string key = std::string(platform::update_target()) + "-" + std::string(platform::update_arch());
  return QString::fromStdString(key);
}

}  // namespace

Result<UpdaterSettings> updater_settings(const config::AppConfig& config, std::filesystem::path program) {
  auto key = parse_public_key(config.updater.pubkey);
  if (!key.ok()) return Error{"updater: " + key.error().message};
  if (config.updater.endpoints.empty()) return Error{"updater: no update endpoint is configured"};
  return UpdaterSettings{.endpoints = config.updater.endpoints,
                         .key = key.value(),
                         .current_version = config.product.version,
                         .current_version_text = QString::fromStdString(config.product.version_text),
                         .install_mode = config.updater.windows_install_mode,
                         .program = std::move(program)};
}

UpdaterService::UpdaterService(UpdaterSettings settings, ChannelSend send)
    : settings_(std::move(settings)), send_(std::move(send)) {
  installer_.setMaxThreadCount(1);
}

void UpdaterService::add_commands(shell::CommandRouter& router) {
  router.add("plugin:updater|check",
             [this](const CommandCall& call, Respond respond) { check(call.args.toObject(), respond); });
  router.add("plugin:updater|download",
             [this](const CommandCall& call, Respond respond) { download(call.args.toObject(), respond, false); });
  router.add("plugin:updater|download_and_install",
             [this](const CommandCall& call, Respond respond) { download(call.args.toObject(), respond, true); });
  router.add("plugin:updater|install", [this](const CommandCall& call, Respond respond) {
    const QJsonValue rid = call.args.toObject().value("rid");
    if (!rid.isDouble()) return respond(Error{"install needs the rid of a checked update"});
    install(rid.toDouble(), respond);
  });
}

void UpdaterService::check(const QJsonObject& args, const Respond& respond) {
  const QJsonValue timeout = args.value("timeout");
  int timeout_ms = kDefaultTimeoutMs;
  if (!timeout.isUndefined() && !timeout.isNull()) {
    if (!timeout.isDouble() || !(timeout.toDouble() >= 1 && timeout.toDouble() <= kMaxTimeoutMs)) {
      return respond(Error{"the check's timeout must be a number of milliseconds up to an hour"});
    }
    timeout_ms = static_cast<int>(timeout.toDouble());
  }
  check_endpoint(0, timeout_ms, respond);
}

// Endpoints are tried in order; the first that answers decides.
void UpdaterService::check_endpoint(std::size_t index, int timeout_ms, const Respond& respond) {
  const QUrl url = endpoint_url(settings_.endpoints[index], platform::update_target(), platform::update_arch());
  const auto next_or_fail = [this, index, timeout_ms, respond](const std::string& why) {
    if (index + 1 < settings_.endpoints.size()) return check_endpoint(index + 1, timeout_ms, respond);
    respond(Error{why});
  };
  if (const auto allowed = admit_url(url); !allowed.ok()) return next_or_fail(allowed.error().message);
  fetch_manifest(network_, url, timeout_ms, [this, respond, next_or_fail](ManifestReply reply) {
    if (!reply.ok()) return next_or_fail(reply.error().message);
    const auto& body = reply.value();
    if (!body) return respond(QJsonValue());
    auto release = read_manifest(*body, platform_key(), settings_.key);
    if (!release.ok()) return respond(std::move(release).error());
    auto& offered = release.value();
    if (!(offered.version > settings_.current_version)) return respond(QJsonValue());
    const double rid = hold(std::move(offered));
    forget_unreachable();
    respond(describe(rid, updates_.at(rid).release));
  });
}

QJsonObject UpdaterService::describe(double rid, const UpdateRelease& release) const {
  return {{"rid", rid},
          {"currentVersion", settings_.current_version_text},
          {"version", release.version_text},
          {"date", text_or_null(release.pub_date)},
          {"body", text_or_null(release.notes)},
          {"rawJson", release.raw}};
}

// The same manifest found again is the same update, under the rid it was given first: every
// rid a check has answered with stays good for as long as the server offers that update.
double UpdaterService::hold(UpdateRelease&& offered) {
  const auto same = std::find_if(updates_.begin(), updates_.end(),
                                 [&](const auto& entry) { return entry.second.release.raw == offered.raw; });
  if (same != updates_.end()) return last_found_ = same->first;
  const double rid = next_rid_++;
  Pending pending;
  pending.release = std::move(offered);
  updates_.emplace(rid, std::move(pending));
  return last_found_ = rid;
}

// The page asks for the update its last check found, or, when a check found another during an
// installation, retries the one it was installing. Every other update is dropped with its manifest,
// so that checks against a server that keeps offering do not add up; a download under way stays.
void UpdaterService::forget_unreachable() {
  std::erase_if(updates_, [this](const auto& entry) {
    const auto& [rid, pending] = entry;
    return rid != last_found_ && rid != last_asked_ && !pending.downloading;
  });
}

void UpdaterService::download(const QJsonObject& args, const Respond& respond, bool then_install) {
  const double rid = args.value("rid").toDouble(-1);
  const auto found = updates_.find(rid);
  if (found == updates_.end()) return respond(Error{"no checked update has the rid " + QString::number(rid).toStdString()});
  const QJsonValue channel = args.value("onEvent");
  if (!channel.isDouble()) return respond(Error{"onEvent must be a callback channel"});
  Pending& pending = found->second;
  if (pending.downloading) return respond(Error{"this update is already being downloaded"});
  pending.downloading = true;
  pending.verified.reset();
  last_asked_ = rid;
  forget_unreachable();

  const double ch = channel.toDouble();
  DownloadEvents events;
  events.started = [this, ch](std::optional<qint64> length) {
    send_(ch, channel_message("Started", {{"contentLength", length ? QJsonValue(static_cast<double>(*length)) : QJsonValue()}}));
  };
  events.progress = [this, ch](qint64 chunk) {
    send_(ch, channel_message("Progress", {{"chunkLength", static_cast<double>(chunk)}}));
  };
  events.done = [this, rid, ch, respond, then_install](Result<DownloadedPackage> result) {
    Pending& p = updates_.at(rid);
    p.downloading = false;
    if (!result.ok()) return respond(std::move(result).error());
    send_(ch, channel_message("Finished", {}));
    auto& package = result.value();
    // Dropping the package on refusal deletes it: nothing unverified stays on disk.
    if (auto verified = verify(settings_.key, p.release.signature, package.hash); !verified.ok()) {
      return respond(std::move(verified).error());
    }
    p.verified = std::make_shared<StagedFile>(std::move(package.file));
    if (!then_install) return respond(QJsonValue());
    install(rid, respond);
  };
  download_package(network_, pending.release.url, platform::package_staging_folder(settings_.program),
                   std::move(events));
}

void UpdaterService::install(double rid, const Respond& respond) {
  const auto found = updates_.find(rid);
  if (found == updates_.end()) return respond(Error{"no checked update has the rid " + QString::number(rid).toStdString()});
  if (!found->second.verified) return respond(Error{"this update has not been downloaded and verified"});
  // The update stays known: a failed installation may be tried again with the same rid.
  std::shared_ptr<StagedFile> package = std::move(found->second.verified);
  // Syncing and renaming files blocks: off the event loop, answered back on it.
  installer_.start([this, package, respond, program = settings_.program, mode = settings_.install_mode] {
    const auto installed = platform::install_package(package->path(), program, mode);
    if (installed.ok()) package->release();
    QMetaObject::invokeMethod(this, [respond, installed] { respond(done_answer(installed)); }, Qt::QueuedConnection);
  });
}

Result<std::unique_ptr<UpdaterService>> register_updater(shell::CommandRouter& router, const config::AppConfig& config,
                                                         ChannelSend send) {
  // Read now, while the program file still has its name: after an update it is another file.
  auto settings = updater_settings(config, QCoreApplication::applicationFilePath().toStdString());
  if (!settings.ok()) return std::move(settings).error();
  // A run killed while it downloaded left its partial package behind; no download runs yet.
  platform::remove_partial_packages(platform::package_staging_folder(settings.value().program));
  auto service = std::make_unique<UpdaterService>(std::move(settings).value(), std::move(send));
  service->add_commands(router);
  return service;
}

}  // namespace parlune::services::updater
