// Making a connection that went away again: at once on the user's word, or by itself after
// growing pauses when the run was asked to (CHAT_RECONNECT).
#pragma once
#include "line/line_state.h"
#include "screen/screen.h"

namespace chat3 {

constexpr int RECONNECT_FIRST_PAUSE_MS = 1000;
constexpr int RECONNECT_LAST_PAUSE_MS = 60000;

// The pause before the next automatic try after `failed_tries` in a row: 1, 2, 4 ... 60 s.
int reconnect_pause_ms(int failed_tries);
// CHAT_RECONNECT set to anything but empty or "0".
bool automatic_reconnect_asked(Platform& p);

// A line the program opened itself that is gone: lost under the run, or failed to open again.
bool line_gone(const LineState& line, const Platform& p);
// The reconnect function: a line that is gone is opened or connected again now; otherwise a
// message says why nothing is done.
void reconnect_function(LineState& line, Screen& screen);
// Served while the input line waits, once the loss was told: the automatic try when it is
// due, the wake-up for the next one set. True when it drew on the screen.
bool reconnect_when_due(LineState& line, Screen& screen);

}  // namespace chat3
