// The quit confirmation (function 45).
#pragma once
#include "app/run_state.h"

namespace chat3 {

// Asks "確　認"; sets quit_requested when the user confirms, clears it otherwise.
void quit_function(RunState& rs);

}  // namespace chat3
