/*
 * Keeps the page's event listeners and calls them back. listen records an event name with the
 * page's callback channel and returns a new id, and unlisten removes a listener by that id and
 * name. Events raised by the page through emit or emit_to, or by the shell through emit_event,
 * reach every listener of that name through the endpoint.
 */
#include "shell/bridge/event_hub.h"

#include <QJsonObject>
#include <algorithm>

#include "shell/bridge/command_router.h"
#include "shell/bridge/ipc_endpoint.h"

namespace parlune::shell {

EventHub::EventHub(IpcEndpoint& endpoint) : endpoint_(endpoint) {}

void EventHub::install(CommandRouter& router) {
  router.add("plugin:event|listen", [this](const CommandCall& call, Respond respond) {
    const QJsonObject args = call.args.toObject();
    const QString event = args.value("event").toString();
    if (event.isEmpty() || !args.value("handler").isDouble()) {
      return respond(Error{"listen needs an event name and a handler"});
    }
    // Ids count up from 1 and are not reused, not even after clear.
    const double id = next_id_++;
    listeners_.push_back({id, event, args.value("handler").toDouble()});
    respond(QJsonValue(id));
  });
  router.add("plugin:event|unlisten", [this](const CommandCall& call, Respond respond) {
    const QJsonObject args = call.args.toObject();
    // A missing id becomes -1, which no listener gets, so the call removes nothing yet still
    // succeeds.
    const double id = args.value("eventId").toDouble(-1);
    const QString event = args.value("event").toString();
    // Both id and name must match; the right id with another event name leaves the listener in
    // place.
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event; });
    respond(QJsonValue());
  });
  const auto emit_from_page = [this](const CommandCall& call, Respond respond) {
    const QJsonObject args = call.args.toObject();
    const QString event = args.value("event").toString();
    if (event.isEmpty()) return respond(Error{"emit needs an event name"});
    emit_event(event, args.value("payload"));
    respond(QJsonValue());
  };
  router.add("plugin:event|emit", emit_from_page);
  // One window, so emitting to a target reaches the same listeners.
  router.add("plugin:event|emit_to", emit_from_page);
}

void EventHub::emit_event(const QString& event, const QJsonValue& payload) {
  for (const Listener& l : listeners_) {
    if (l.event != event) continue;
    // One call per matching listener, so a handler listening twice is called twice.
    endpoint_.call_back(l.handler, QJsonObject{{"event", event}, {"id", l.id}, {"payload", payload}});
  }
}

void EventHub::clear() { listeners_.clear(); }

}  // namespace parlune::shell
