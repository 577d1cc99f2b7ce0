#pragma once

#include <QSize>
#include <QWidget>

#include "config/app_config.h"

class QWebEngineView;
class QWebEnginePage;

namespace parlune::shell {

// The one window "main": frameless, its whole area a webview showing the interface.
class MainWindow final : public QWidget {
  Q_OBJECT
 public:
  MainWindow(const config::WindowConfig& settings, QWebEnginePage* page);

  void toggle_maximize();

 signals:
  // Physical pixels, like the page's devicePixelRatio-scaled sizes.
  void resized(QSize size);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWebEngineView* view_;
};

}  // namespace parlune::shell
