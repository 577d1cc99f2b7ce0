#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>

namespace parlune::shell {

struct AssetReply {
  QByteArray body;
  QByteArray content_type;
};

// What the app scheme answers a request path ("/assets/index-abc.js") with.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual std::optional<AssetReply> serve(std::string_view url_path) const = 0;
};

}  // namespace parlune::shell
