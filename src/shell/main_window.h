#pragma once

#include <QWidget>

#include "config/app_config.h"

class QWebEngineView;
class QWebEngineProfile;

namespace parlune::shell {

// The one window "main": frameless, its whole area a webview showing the interface.
class MainWindow final : public QWidget {
  Q_OBJECT
 public:
  MainWindow(const config::WindowConfig& settings, QWebEngineProfile* profile, const QUrl& start_url);

 private:
  QWebEngineView* view_;
};

}  // namespace parlune::shell
