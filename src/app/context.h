#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/app_config.h"
#include "config/permission_set.h"
#include "shell/asset_source.h"

namespace parlune::app {

// Everything the program is built from, made once per start on the context thread.
struct AppContext {
  config::AppConfig config;
  config::PermissionSet permissions;
  std::unique_ptr<shell::AssetSource> assets;
  // Names the window's stored data; a test variant of the program keeps its own.
  std::string profile_name = "main";
};

using ContextBuilder = std::function<AppContext()>;

AppContext build_app_context();

}  // namespace parlune::app
