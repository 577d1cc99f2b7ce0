/*
 * Connects the page's global-shortcut commands to a ShortcutRegistry and carries its events back
 * to the page. The constructor hands the registry three callbacks: one opens the system key grabs,
 * one starts a ReleaseWatch per press, and one sends each press or release to the page's callback
 * channel through the IPC endpoint. Key threads and watch threads never touch the registry
 * directly; post queues their work on this object's event loop, so the registry is only used from
 * that thread.
 */
#include "services/global_shortcut/global_shortcut_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <optional>
#include <string>
#include <vector>

#include "services/command_values.h"
#include "services/global_shortcut/release_watch.h"
#include "shell/bridge/command_router.h"
#include "shell/bridge/ipc_endpoint.h"

namespace parlune::services {
namespace {

using shell::CommandCall;
using shell::Respond;

// The texts of the `shortcuts` list, or none when it is not a list of texts.
std::optional<std::vector<std::string>> shortcut_texts(const QJsonObject& args) {
  // An empty list passes and yields no texts; any item that is not a text rejects the whole list.
  const QJsonValue list = args.value("shortcuts");
  if (!list.isArray()) return std::nullopt;
  std::vector<std::string> out;
  for (const QJsonValue& item : list.toArray()) {
    if (!item.isString()) return std::nullopt;
    out.push_back(item.toString().toStdString());
  }
  return out;
}

const Error kNotAList{"invalid arguments: \"shortcuts\" must be a list of texts"};

}  // namespace

GlobalShortcutService::GlobalShortcutService(shell::IpcEndpoint& endpoint)
    : registry_(
          [this](platform::KeyActivated on_activated) {
            // The key seam reports from its own threads, so each report is wrapped in a posted
            // task before it reaches the registry.
            return platform::open_global_keys([this](std::function<void()> work) { post(std::move(work)); },
                                              std::move(on_activated));
          },
          [this](platform::KeyProbe is_down, std::function<void()> on_up) {
            // The watch calls `on_up` on its own thread; posting it keeps `released` on the event
            // loop alongside `activated`.
            return std::make_shared<ReleaseWatch>(std::move(is_down), [this, on_up = std::move(on_up)] { post(on_up); });
          },
          [&endpoint](double channel, const std::string& shortcut, KeyEdge edge) {
            // The endpoint is held by reference, so it must outlive this service; the channel
            // number is the one the page gave at registration.
            endpoint.call_back(channel, QJsonObject{{"shortcut", QString::fromStdString(shortcut)},
                                                    {"state", edge == KeyEdge::Pressed ? "Pressed" : "Released"}});
          }) {}

void GlobalShortcutService::install(shell::CommandRouter& router) {
  router.add("plugin:global-shortcut|register", [this](const CommandCall& call, Respond respond) {
    const QJsonObject args = call.args.toObject();
    const auto texts = shortcut_texts(args);
    if (!texts) return respond(kNotAList);
    // The handler is the page's callback channel id and must be a JSON number; it is kept as a
    // double, as it arrived.
    if (!args.value("handler").isDouble()) return respond(Error{"invalid arguments: \"handler\" must be a channel id"});
    // All texts of one call share the one channel, and the registry registers all of them or none.
    respond(done_answer(registry_.add(*texts, args.value("handler").toDouble())));
  });
  router.add("plugin:global-shortcut|unregister", [this](const CommandCall& call, Respond respond) {
    const auto texts = shortcut_texts(call.args.toObject());
    if (!texts) return respond(kNotAList);
    // Unregistering takes no handler; texts that match no registration are skipped, and only a
    // malformed one fails.
    respond(done_answer(registry_.remove(*texts)));
  });
  router.add("plugin:global-shortcut|unregister_all", [this](const CommandCall&, Respond respond) {
    registry_.remove_all();
    respond(QJsonValue());
  });
  router.add("plugin:global-shortcut|is_registered", [this](const CommandCall& call, Respond respond) {
    const QJsonValue shortcut = call.args.toObject().value("shortcut");
    if (!shortcut.isString()) return respond(Error{"invalid arguments: \"shortcut\" must be a text"});
    auto found = registry_.contains(shortcut.toString().toStdString());
    // A malformed shortcut text is an error rather than a plain false.
    if (!found.ok()) return respond(std::move(found).error());
    respond(QJsonValue(found.value()));
  });
}

void GlobalShortcutService::unregister_all() { registry_.remove_all(); }

void GlobalShortcutService::post(std::function<void()> work) {
  // A queued call with this object as context runs later on its thread; work still queued when it
  // is destroyed is not run.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

}  // namespace parlune::services
