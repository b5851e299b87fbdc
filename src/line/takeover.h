// Taking the serial line over from the parent software and giving it back.
#pragma once
#include <string>

#include "line/line_state.h"
#include "platform/machine.h"
#include "screen/screen.h"

namespace chat3 {

// Owned line: programmed from port and line_speed (0 keeps the parent's speed and frame) and
// opened; a port that cannot be opened is reported and the run goes on offline.
// A line the parent holds is used as it is.
void start_line(LineState& line, Screen& screen);
// Owned line: closed and its settings put back, DTR left up. Nothing while not started.
void stop_line(LineState& line, Platform& p);

// The line went away under the run (the service closed it, the device or pty is gone);
// an offline run has no line to lose.
bool line_lost(const LineState& line, const Platform& p);
// Says so the first time it is found, and never again by itself; true when it said so.
bool notice_line_loss(LineState& line, Screen& screen);
// A line that cannot go out: the bell and the message; for a command that ended, a second
// message with how it ended.
void tell_line_lost(LineState& line, Screen& screen);
// The sign on the label row again where it is up, after the screen was drawn anew.
void redraw_offline_sign(const LineState& line, Platform& p);
// The command (cut to fit the box) and "（終了コード N）" or "（シグナル N で終了）".
std::string command_exit_text(const LineAddress& address, const LineExit& how);

// Why an open failed, in Japanese, naming the device: no such device, no permission (and the
// group to join), held by another program (and its PID), not a terminal, or the system's words.
std::string open_failure_text(const LineOpenFailure& f);
// The same, short enough for the message box: the device by its last name, then cut.
std::string open_failure_box_text(const LineOpenFailure& f);
// After the screen has been given back at exit: why the port could not be opened, on
// standard error, when it could not.
void report_open_failure_on_stderr(const LineState& line, Platform& p);

}  // namespace chat3
