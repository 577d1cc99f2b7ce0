#pragma once

#include <filesystem>
#include <string_view>

#include "result/result.h"

namespace parlune::platform::win {

// The registry keys of one scheme of link_schemes.h: registers scheme for the current user so that the system starts executable with a link of that
// scheme as its only argument. Written again at every start, so a moved executable is found again.
// The first write that fails ends the registration with its error; a scheme that is not a valid URL
// scheme is refused before anything is written.
Result<> register_link_scheme(std::string_view scheme, std::string_view identifier,
                              const std::filesystem::path& executable);

}  // namespace parlune::platform::win
