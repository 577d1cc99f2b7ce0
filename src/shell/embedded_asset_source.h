#pragma once

#include "config/asset_table.h"
#include "config/content_policy.h"
#include "shell/asset_source.h"

namespace parlune::shell {

// Serves the asset table compiled into the program. Qt's scheme handlers cannot send response
// headers, so each page carries its policy as a <meta http-equiv> element instead.
class EmbeddedAssetSource final : public AssetSource {
 public:
  EmbeddedAssetSource(const config::AssetTableData& table, config::ContentSecurityPolicy policy);
  std::optional<AssetReply> serve(std::string_view url_path) const override;

 private:
  config::AssetTable table_;
  config::ContentSecurityPolicy policy_;
};

}  // namespace parlune::shell
