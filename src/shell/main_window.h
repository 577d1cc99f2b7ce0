#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

class QWebEngineView;
class QWebEnginePage;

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
  MainWindow(const WindowSettings& settings, QWebEnginePage* page);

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
