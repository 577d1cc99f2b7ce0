// The real start-up with a context builder that fails, as a broken build of the context would.
#include "app/run.h"
#include "crash/crash_hook.h"

int main(int argc, char** argv) {
  return parlune::app::run(argc, argv, []() -> parlune::app::AppContext {
    parlune::crash::crash("the application context could not be built");
  });
}
