#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QThreadPool>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "services/updater/minisign.h"
#include "result/result.h"
#include "services/updater/staged_file.h"
#include "services/updater/update_manifest.h"
#include "shell/bridge/command_router.h"

namespace parlune::services::updater {

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  MinisignKey key;
  config::SemVer current_version;
  QString current_version_text;
  std::string install_mode;
  std::filesystem::path program;  // what an update replaces
};

// The updater's settings from the configuration record; fails when its key cannot be read.
Result<UpdaterSettings> updater_settings(const config::AppConfig& config, std::filesystem::path program);

// Sends a message on one of the page's callback channels.
using ChannelSend = std::function<void(double channel, const QJsonValue& message)>;

// plugin:updater|check, download, install and download_and_install.
class UpdaterService final : public QObject {
 public:
  UpdaterService(UpdaterSettings settings, ChannelSend send);

  void add_commands(shell::CommandRouter& router);

 private:
  struct Pending {
    UpdateRelease release;
    bool downloading = false;
    std::shared_ptr<StagedFile> verified;  // downloaded and verified, not yet installed
  };

  void check(const QJsonObject& args, const shell::Respond& respond);
  void check_endpoint(std::size_t index, int timeout_ms, const shell::Respond& respond);
  void download(const QJsonObject& args, const shell::Respond& respond, bool then_install);
  void install(double rid, const shell::Respond& respond);
  QJsonObject describe(double rid, const UpdateRelease& release) const;
  double hold(UpdateRelease&& offered);
  void forget_unreachable();

  UpdaterSettings settings_;
  ChannelSend send_;
  QNetworkAccessManager network_;
  std::map<double, Pending> updates_;
  double next_rid_ = 1;
  // What a later download can still ask for (see forget_unreachable); 0 for none.
  double last_found_ = 0;
  double last_asked_ = 0;
  // Last member: waits for a running installation before the rest is torn down.
  QThreadPool installer_;
};

// Builds the service from the configuration and registers its commands; fails when the
// configured key cannot be read.
Result<std::unique_ptr<UpdaterService>> register_updater(shell::CommandRouter& router, const config::AppConfig& config,
                                                         ChannelSend send);

}  // namespace parlune::services::updater
