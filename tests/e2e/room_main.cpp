// The program with the room controller's test page as its interface, keeping its stored data
// apart from a real installation's.
#include "app/context.h"
#include "app/run.h"

int main(int argc, char** argv) {
  return parlune::app::run(argc, argv, [] {
    parlune::app::AppContext context = parlune::app::build_app_context();
    context.profile_name = "e2e-room";
    return context;
  });
}
