// A program that installs the crash hook over handlers of its own and then crashes the way argv[1] says.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "check.h"
#include "crash/crash_hook.h"

namespace {

void say(std::string_view text) { (void)!write(STDOUT_FILENO, text.data(), text.size()); }

[[noreturn]] void previous_terminate() {
  say("previous terminate handler ran\n");
  std::abort();
}

// Returns, as handlers may; the hook must still end the process.
void previous_segv(int) { say("previous signal handler ran\n"); }

[[noreturn]] void touch_unmapped_memory() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
  std::abort();  // not reached
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::set_terminate(previous_terminate);
  signal(SIGSEGV, previous_segv);
  parlune::crash::install_crash_hook();

  const std::string_view mode = argv[1];
  if (mode == "exception") throw std::runtime_error("boom from the child");
  if (mode == "non-text") throw 42;
  if (mode == "worker-thread") {
    std::thread([] { throw std::logic_error("boom on a worker thread"); }).join();
  }
  if (mode == "check") parlune::test::check(argc == 3, "ledger out of balance");
  if (mode == "signal") touch_unmapped_memory();
  return 3;
}
