#pragma once

#include <string>
#include <string_view>

namespace parlune::config {

// Puts the policy into the page as <meta http-equiv="Content-Security-Policy">, for shells that
// cannot send response headers. It goes right after the charset declaration (which has to stay
// within the first 1024 bytes) or else at the start of the head, before any script. A policy meta
// element the page already carries is taken out, so the page holds this policy alone.
std::string with_policy_meta(std::string_view html, std::string_view policy);

}  // namespace parlune::config
