# Our own code builds warning-free; third-party headers are included as system headers.
add_library(parlune_warnings INTERFACE)
target_compile_options(parlune_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)
