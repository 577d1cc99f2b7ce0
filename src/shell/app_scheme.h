#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <memory>

#include "shell/asset_source.h"

class QWebEngineProfile;

namespace parlune::shell {

// Must run before the QApplication exists.
void register_app_scheme();

// Installs the handler that answers app://parlune/... on the profile.
void install_app_scheme(QWebEngineProfile* profile, std::unique_ptr<AssetSource> source);

// Answers app://parlune/... from an asset source.
class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  explicit AppSchemeHandler(std::unique_ptr<AssetSource> source, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  std::unique_ptr<AssetSource> source_;
};

}  // namespace parlune::shell
