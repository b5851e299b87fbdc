// Start-up, main loop and exit.
#pragma once
#include <string_view>

#include "platform/machine.h"

namespace chat3 {

struct RunState;

// The whole run on machine m: start-up, main loop, exit sequence; returns the exit code.
// Starts the platform itself when rs.platform has no machine yet (the usage text is written
// before anything else is touched).
int run_program(RunState& rs, Machine& m);
// The start-up after the usage question: from remembering the drive to the backscroll size on
// row 21, on a started platform.
void start_run(RunState& rs, Machine& m);
// Repeats dispatch_step until quit_requested.
void main_loop(RunState& rs);
// One line: prompt, edit (received text served while waiting), send.
void dispatch_step(RunState& rs);
// The exit sequence without the process exit. hangup: the terminal may be gone.
void finish_run(RunState& rs, bool hangup = false);
// The terminal changed its size: the grid takes the rows it fits and everything is drawn anew
// from the run's records, as a start at that size would show it. Run by the input line's wait
// when nothing on screen holds saved rows.
void relayout_screen(RunState& rs);
// What the restart after a disk error does before the main loop starts afresh: the pointer
// hidden, saved rows and the status box put back, the pending error shown. run_program calls it
// when DiskErrorRestart reaches the main loop.
void restart_after_disk_error(RunState& rs);

// The process entry on the host: builds the host machine and runs the program.
int host_main(int argc, char** argv);

}  // namespace chat3
