#pragma once

#include <cstddef>
#include <functional>

#include "result/result.h"

namespace parlune::platform {

// Runs `work` on a new named thread with the given stack size and waits for it to end.
// Fails with the system's error text when the thread could not be created.
Result<> run_on_thread_and_join(const char* name, std::size_t stack_bytes, const std::function<void()>& work);

// Starts `work` on a new named thread with the system's default stack size and does not wait for it.
// Fails with the system's error text when the thread could not be created.
Result<> start_detached_thread(const char* name, std::function<void()> work);

}  // namespace parlune::platform
