// Taking the serial line over from the parent software and giving it back.
#pragma once

namespace chat3 {

struct RunState;

// Owned line: programmed from port and line_speed (0 keeps the parent's speed and frame) and
// opened; a port that cannot be opened is reported and the run goes on offline.
// A line the parent holds is used as it is.
void start_line(RunState& rs);
// Owned line: closed and its settings put back, DTR left up. Nothing while not started.
void stop_line(RunState& rs);

}  // namespace chat3
