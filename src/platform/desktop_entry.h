#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace parlune::platform {

// The Exec value of a freedesktop desktop entry that runs program with exactly these arguments,
// quoted and escaped so that no argument splits, merges or expands.
std::string desktop_exec_value(const std::filesystem::path& program, const std::vector<std::string>& args);

// A string value of a desktop entry, with line breaks and backslashes escaped.
std::string desktop_string_value(std::string_view text);

}  // namespace parlune::platform
