#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace parlune::shell {

// Keeps the webview from zooming the page by itself (Ctrl + wheel, pinch): the interface has its
// own zoom, and the engine's would change the page's devicePixelRatio and layout width behind it.
// Watches the whole application, because the view's render widget is replaced when the page's
// renderer restarts.
class NoPageZoom final : public QObject {
 public:
  explicit NoPageZoom(QWidget& view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> view_;
};

}  // namespace parlune::shell
