#pragma once

#include <QWidget>

class QWebEngineView;
class QWebEngineProfile;

namespace parlune::shell {

struct WindowSettings {
  QString title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  QColor background;
};

// The one window "main": frameless, its whole area a webview showing the interface.
class MainWindow final : public QWidget {
  Q_OBJECT
 public:
  MainWindow(const WindowSettings& settings, QWebEngineProfile* profile, const QUrl& start_url);

 private:
  QWebEngineView* view_;
};

}  // namespace parlune::shell
