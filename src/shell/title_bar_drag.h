#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace parlune::shell {

// Moves the window from a press on the page's drag region, but only once the pointer has moved a
// few pixels with the button held: a system move started on the press itself would swallow the
// second click of a double click, which the page needs to toggle maximize.
class TitleBarDrag final : public QObject {
 public:
  static constexpr int kThreshold = 4;  // pixels, either direction

  explicit TitleBarDrag(QWidget& window);

  // The page asks for a move of the press now held; ignored once the button is up.
  void arm();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void move_if_far(QPoint pointer);
  QPointer<QWidget> window_;
  std::optional<QPoint> press_;  // global, of the left button now held
  bool armed_ = false;
};

}  // namespace parlune::shell
