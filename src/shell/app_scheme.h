#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <memory>

#include "shell/asset_source.h"

namespace parlune::shell {

inline constexpr const char* kAppScheme = "app";
inline constexpr const char* kAppHost = "parlune";

// Must run before the QApplication exists.
void register_app_scheme();

// Answers app://parlune/... from an asset source; unknown paths get index.html so client routes work.
class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  explicit AppSchemeHandler(std::unique_ptr<AssetSource> source, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  std::unique_ptr<AssetSource> source_;
};

}  // namespace parlune::shell
