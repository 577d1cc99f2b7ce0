/*
 * Calls glibc's malloc_trim to hand free heap memory back to the system.
 */
#include <malloc.h>

#include "platform/free_memory.h"

namespace parlune::platform {

void return_free_memory() { malloc_trim(0); }

}  // namespace parlune::platform
