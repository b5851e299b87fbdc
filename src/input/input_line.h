// The two-row input line: its prompt, the edit of one line at rows 22 and 23, and the switch
// between input lines 1 and 2.
#pragma once
#include "input/input_state.h"
#include "line/line_state.h"
#include "screen/screen.h"

namespace chat3 {

void init_line_editor(InputState& input, ScreenState& screen);
// "入力＞" at row 22; "入力" reversed while input line 2 is live.
void show_input_prompt(const InputState& input, Screen& screen);
// Edits the live input line at rows 22/23 until Enter (or quit); the line, possibly empty.
InputText edit_input_line(Screen& screen);
// Enter while the line to the service is gone, or cannot take the whole line now: the bell
// and the message, and true (the typed line stays in the editor).
bool hold_input_line(LineState& line, Screen& screen);
// Function 46: the other input line becomes the live one.
void switch_line(InputState& input, Screen& screen);

}  // namespace chat3
