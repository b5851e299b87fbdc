// What the waits of the screen level serve from above it.
#pragma once

namespace chat3 {

struct RunState;

// The line, the clock, the log, the key dispatch, the mouse routing, the input line's Enter,
// the end of the run and the file view's operations, into the screen record's hooks, each
// called with the run state as its context; and the incoming record's received-line hook.
void install_serving_hooks(RunState& rs);

}  // namespace chat3
