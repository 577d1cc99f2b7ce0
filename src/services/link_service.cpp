/*
 * Gives the page the link a launch carried for one of the program's own schemes, and registers
 * those schemes with the system. take_launch stores the latest link and pushes it as an event,
 * while get_current lets a page that loads later ask for it.
 */
#include "services/link_service.h"

#include <QCoreApplication>
#include <QJsonArray>

#include "config/app_config.h"
#include "platform/link_schemes.h"
#include "services/links/link_rule.h"
#include "services/own_program.h"
#include "shell/bridge/command_router.h"
#include "shell/bridge/event_hub.h"

namespace parlune::services {

LinkService::LinkService(std::vector<std::string> schemes, shell::EventHub& events)
    : schemes_(std::move(schemes)), events_(events) {}

void LinkService::add_commands(shell::CommandRouter& router) {
  router.add("plugin:deep-link|get_current", [this](const shell::CommandCall&, shell::Respond respond) {
    // No launch has carried a link yet, so the answer is JSON null.
    if (!current_) return respond(QJsonValue());
    respond(QJsonArray{QString::fromStdString(*current_)});
  });
}

void LinkService::take_launch(const std::vector<std::string>& args_with_program) {
  auto link = links::link_from_arguments(args_with_program, schemes_);
  // Launches without a link leave the earlier current link in place.
  if (!link) return;
  current_ = std::move(link);
  events_.emit_event("deep-link://new-url", QJsonArray{QString::fromStdString(*current_)});
}

Result<> register_link_schemes(const config::AppConfig& config) {
  // With no schemes configured, the system is not touched and the call succeeds.
  if (config.link_schemes.empty()) return {};
  const platform::LinkSchemeTarget target{
      .app_id = config.product.identifier,
      .product_name = config.product.name,
      .executable = [] {
        const std::u8string path = own_program().u8string();
        // The UTF-8 bytes of the path are copied one by one into a plain string, without any
        // re-encoding.
        return std::string(path.begin(), path.end());
      }(),
  };
  return platform::register_link_schemes(target, config.link_schemes);
}

}  // namespace parlune::services
