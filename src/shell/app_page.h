#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace parlune::shell {

// The page of the window "main": it stays on the app's own origin and only that origin gets
// microphone and screen capture, clipboard writing and full screen.
class AppPage final : public QWebEnginePage {
  Q_OBJECT
 public:
  AppPage(QWebEngineProfile* profile, QString app_origin, QUrl home, QObject* parent = nullptr);

 signals:
  // An element of the app's page entered (true) or left full screen; the window follows.
  void full_screen_requested(bool on);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  void on_permission(const QUrl& origin, Feature feature);
  QString app_origin_;
  QUrl home_;
};

}  // namespace parlune::shell
