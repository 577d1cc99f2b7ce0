#pragma once

namespace parlune::platform {

// Gives the memory this process has freed back to the system (the allocator keeps it otherwise
// for later use). Safe at any time; it costs a walk over the free lists.
void return_free_memory();

}  // namespace parlune::platform
