/*
 * Builds the program's context from the compiled service origins, the main permissions and the
 * embedded asset table. The asset source reads config.policy, so config is filled first.
 */
#include "app/context.h"

#include "config/asset_table.h"
#include "shell/embedded_asset_source.h"

namespace parlune::app {

AppContext build_app_context() {
  AppContext context;
  context.config = config::build_app_config(config::compiled_service_origins());
  context.permissions = config::build_main_permissions();
  context.assets = std::make_unique<shell::EmbeddedAssetSource>(config::embedded_asset_table(), context.config.policy);
  return context;
}

}  // namespace parlune::app
