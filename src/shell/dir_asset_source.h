#pragma once

#include <QString>

#include "shell/asset_source.h"

namespace parlune::shell {

// Serves assets from a folder on disk (the web build output).
class DirAssetSource final : public AssetSource {
 public:
  explicit DirAssetSource(QString root);
  std::optional<QByteArray> read(const std::string& asset_path) const override;

 private:
  QString root_;
};

}  // namespace parlune::shell
