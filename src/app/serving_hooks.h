// What the waits of the screen level serve from above it.
#pragma once

namespace chat3 {

struct RunState;

// The line, the clock, the log, the key dispatch, the mouse routing and the input line's
// Enter, and the file view's operations, into rs.hooks.
void install_serving_hooks(RunState& rs);

}  // namespace chat3
