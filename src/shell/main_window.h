#pragma once

#include <QSize>
#include <QWidget>

#include "config/app_config.h"

class QWebEngineView;

namespace parlune::shell {

class AppPage;

// The one window "main": frameless, its whole area a webview showing the interface.
class MainWindow final : public QWidget {
  Q_OBJECT
 public:
  MainWindow(const config::WindowConfig& settings, AppPage* page);

  void toggle_maximize();
  // Full screen for the page, and back to the state before it (maximized or not).
  void set_page_full_screen(bool on);

 signals:
  // Physical pixels, like the page's devicePixelRatio-scaled sizes.
  void resized(QSize size);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  AppPage* page_;
  // Made when the window first shows.
  QWebEngineView* view_ = nullptr;
  bool maximized_before_full_screen_ = false;
  bool page_full_screen_ = false;
};

}  // namespace parlune::shell
