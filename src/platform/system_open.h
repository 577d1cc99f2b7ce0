#pragma once

#include <filesystem>
#include <string>

namespace parlune::platform {

// Hands an address (already checked and fully encoded) to the system's default handler; false
// when no handler could be started.
bool open_with_system(const std::string& address);

// Shows the file selected in the system's file manager, or failing that opens its folder.
bool reveal_in_file_manager(const std::filesystem::path& file);

}  // namespace parlune::platform
