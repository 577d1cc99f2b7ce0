#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace parlune::shell {

// Whether a person has just acted in the window: a press of a mouse button, a key or a touch that
// the system delivered to it. Scripts in the page cannot make one; events they dispatch never pass
// through the window system.
class RecentInput final : public QObject {
 public:
  // How long after an action the page may still act on it, as long as the engine's own transient
  // activation lasts.
  static constexpr qint64 kLifetimeMs = 5'000;

  explicit RecentInput(QWidget& window);

  // True once for each action of the last kLifetimeMs: one action allows one use.
  bool take();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  QElapsedTimer since_;  // invalid while there is no action to take
};

}  // namespace parlune::shell
