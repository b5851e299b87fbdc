// A paste into the input line: never sent by itself. One line goes in as typed text; a paste
// of several lines is asked about once, then sent, or kept to go out one line at each Enter.
#pragma once
#include <string_view>

#include "incoming/incoming_state.h"
#include "input/input_state.h"
#include "line/line_state.h"
#include "screen/screen.h"

namespace chat3 {

// `text` as the key decoder keeps a paste: Shift-JIS, lines apart by LF.
void paste_into_input_line(InputState& input, IncomingState& in, LineState& line, Screen& screen,
                           std::string_view text);
// In a dialog field only the first line goes in.
void paste_into_field(Screen& screen, std::string_view text);
// After a line went out, the next kept pasted line comes into the input line.
void bring_next_pasted_line(InputState& input, Screen& screen);

}  // namespace chat3
