#pragma once

#include <QJsonValue>
#include <QString>
#include <vector>

namespace parlune::shell {

class CommandRouter;
class IpcEndpoint;

// Shell events to page listeners: the page subscribes with a callback channel per listener.
class EventHub {
 public:
  explicit EventHub(IpcEndpoint& endpoint);

  // Serves plugin:event|listen, unlisten, emit and emit_to.
  void install(CommandRouter& router);

  void emit_event(const QString& event, const QJsonValue& payload);

  // A new document has no listeners; the old callback ids mean nothing there.
  void clear();

 private:
  struct Listener {
    double id;
    QString event;
    double handler;
  };
  IpcEndpoint& endpoint_;
  std::vector<Listener> listeners_;
  double next_id_ = 1;
};

}  // namespace parlune::shell
