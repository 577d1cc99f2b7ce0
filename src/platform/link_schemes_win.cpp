/*
 * Registers each scheme in turn through win::register_link_scheme with the program's path widened
 * once. It returns the first failure, and schemes registered before that failure stay registered.
 */
#include "platform/link_schemes.h"
#include "platform/win/scheme_key.h"
#include "platform/win/text.h"

namespace parlune::platform {

Result<> register_link_schemes(const LinkSchemeTarget& target, const std::vector<std::string>& schemes) {
  const std::filesystem::path executable(win::widen(target.executable));
  for (const std::string& scheme : schemes) {
    if (auto registered = win::register_link_scheme(scheme, target.app_id, executable); !registered.ok()) return registered;
  }
  return {};
}

}  // namespace parlune::platform
