#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEnginePage;

namespace parlune::shell {

class CommandRouter;

// The object the page's bridge script talks to over QWebChannel: requests come in through
// post(), replies and callback-channel calls go out through deliver().
class IpcEndpoint final : public QObject {
  Q_OBJECT
 public:
  IpcEndpoint(QWebEnginePage* page, QString window_label, const CommandRouter& router, QObject* parent = nullptr);

  Q_INVOKABLE void post(const QString& message);

  // Calls a callback channel of the page (shortcut presses, download progress, events).
  // Safe from any thread: delivery is queued to the event loop.
  void call_back(double callback_id, const QJsonValue& payload);

 signals:
  void deliver(const QString& message);

 private:
  void send(QString text);

  QPointer<QWebEnginePage> page_;
  QString window_label_;
  const CommandRouter& router_;
};

// "scheme://host[:port]" of a page address, the form origins are compared in.
QString origin_of(const QUrl& url);

}  // namespace parlune::shell
