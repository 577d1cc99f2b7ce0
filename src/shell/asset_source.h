#pragma once

#include <QByteArray>
#include <optional>
#include <string>

namespace parlune::shell {

// Where the app scheme gets its bytes from: a folder in development, the embedded table in the product.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The bytes of a relative asset path such as "assets/index-abc.js", or nothing if absent.
  virtual std::optional<QByteArray> read(const std::string& asset_path) const = 0;
};

}  // namespace parlune::shell
