#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/link_schemes.h"

namespace parlune::platform {

// The text of a desktop entry that starts `target.executable` with one link ("%u") and claims
// x-scheme-handler/<scheme> for each scheme. Nothing when the path cannot be written into one
// (control characters).
std::optional<std::string> scheme_handler_entry(const LinkSchemeTarget& target, const std::vector<std::string>& schemes);

// `mimeapps` (a mimeapps.list text) with `desktop_id` as the default application of
// `mime_type`; every other line is kept as it was.
std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_id);

}  // namespace parlune::platform
