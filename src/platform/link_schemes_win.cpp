#include "platform/link_scheme.h"
#include "platform/link_schemes.h"
#include "platform/win/text.h"

namespace parlune::platform {

std::optional<std::string> register_link_schemes(const LinkSchemeTarget& target,
                                                 const std::vector<std::string>& schemes) {
  const std::filesystem::path executable(win::widen(target.executable));
  for (const std::string& scheme : schemes) {
    if (auto error = register_link_scheme(scheme, target.app_id, executable)) return std::move(error->message);
  }
  return std::nullopt;
}

}  // namespace parlune::platform
