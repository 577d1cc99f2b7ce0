#include "app/context.h"

#include "shell/dir_asset_source.h"

namespace parlune::app {

AppContext build_app_context() {
  AppContext context;
  context.assets = std::make_unique<shell::DirAssetSource>(PARLUNE_WEB_DIST);
  return context;
}

}  // namespace parlune::app
