#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "config/asset_table.h"
#include "config/content_policy.h"
#include "config/content_type.h"

namespace parlune::config {

// The table key a request path names: one trailing "/" dropped, percent escapes decoded, one
// leading "/"; the empty path is the page "/index.html".
std::string lookup_path(std::string_view url_path);

// The keys tried in order; the last one is the page, so every request finds an answer.
std::array<std::string, 4> candidate_keys(std::string_view lookup);

// The policy text of an HTML page: the configured policy with the page's hashes; nothing for
// other files.
std::optional<std::string> page_policy(const AssetTable& table, const ContentSecurityPolicy& policy,
                                       std::string_view path);

struct ServedAsset {
  std::string path;
  std::string_view content_type;
  std::optional<std::string> policy;
};

// Answers a request path from the table, decoding the file into body. Data that does not decode
// counts as missing; nothing only when not even the page is there.
template <typename Buffer>
std::optional<ServedAsset> serve_request(const AssetTable& table, const ContentSecurityPolicy& policy,
                                         std::string_view url_path, Buffer& body) {
  for (auto& key : candidate_keys(lookup_path(url_path))) {
    const AssetEntry* entry = table.find(key);
    if (!entry || !decompress_entry(*entry, body)) continue;
    auto page = page_policy(table, policy, key);
    const auto type = content_type_for(key);
    return ServedAsset{.path = std::move(key), .content_type = type, .policy = std::move(page)};
  }
  return std::nullopt;
}

}  // namespace parlune::config
