// The quit confirmation (function 45).
#pragma once

namespace chat3 {

struct RunState;

// Asks "確　認"; sets quit_requested when the user confirms, clears it otherwise.
void quit_function(RunState& rs);

}  // namespace chat3
