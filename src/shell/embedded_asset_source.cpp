/*
 * Answers a URL path from the compiled-in asset table: config::serve_request fills the reply body
 * and reports a content type and, when it returns a policy, config::with_policy_meta writes that
 * policy into the page before the body is sent.
 */
#include "shell/embedded_asset_source.h"

#include <string>
#include <utility>

#include "config/asset_request.h"
#include "config/policy_meta.h"

namespace parlune::shell {

EmbeddedAssetSource::EmbeddedAssetSource(const config::AssetTableData& table, config::ContentSecurityPolicy policy)
    : table_(table), policy_(std::move(policy)) {}

std::optional<AssetReply> EmbeddedAssetSource::serve(std::string_view url_path) const {
  AssetReply reply;
  const auto served = config::serve_request(table_, policy_, url_path, reply.body);
  // A path the table does not serve gives no reply at all, not an empty body.
  if (!served) return std::nullopt;
  if (served->policy) {
    const std::string page = config::with_policy_meta(
        std::string_view(reply.body.constData(), static_cast<std::size_t>(reply.body.size())), *served->policy);
    reply.body = QByteArray::fromStdString(page);
  }
  reply.content_type = QByteArray(served->content_type.data(), static_cast<qsizetype>(served->content_type.size()));
  return reply;
}

}  // namespace parlune::shell
