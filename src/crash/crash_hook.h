#pragma once

#include <source_location>
#include <string_view>

namespace parlune::crash {

// Installs the process-wide crash hook, keeping the handlers installed before it. From then on an
// uncaught exception, std::terminate, a failed check or a fatal signal on any thread writes one crash
// text, runs the previous handler and ends the whole process without unwinding. Call it first in main.
void install_crash_hook();

// Crashes the process with message, located at the caller.
[[noreturn]] void crash(std::string_view message,
                        std::source_location where = std::source_location::current()) noexcept;

}  // namespace parlune::crash
