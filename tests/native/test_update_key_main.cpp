// The real start-up with the update key taken from the environment, for the update e2e tests.
#include <cstdlib>

#include "app/context.h"
#include "app/run.h"

int main(int argc, char** argv) {
  return parlune::app::run(argc, argv, [] {
    parlune::app::AppContext context = parlune::app::build_app_context();
    if (const char* key = std::getenv("PARLUNE_TEST_UPDATE_KEY")) context.config.updater.pubkey = key;
    return context;
  });
}
