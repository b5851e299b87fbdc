// Start-up, main loop and exit.
#pragma once
#include "app/run_state.h"

namespace chat3 {

// The process entry on the host: builds the host machine and runs the program.
int host_main(int argc, char** argv);

}  // namespace chat3
