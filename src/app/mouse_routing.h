// The mouse by keyboard mode: pointing and clicking in a chooser, on the label row, over the
// view and in the input line or a dialog field.
#pragma once
#include "screen/screen_state.h"

namespace chat3 {

struct RunState;

// What one poll of the mouse found, to what it does in the keyboard mode in force.
void route_mouse(RunState& rs, const MouseEvent& event);

// What the mouse buttons do outside choosers; row is the screen row under the pointer.
void left_button_action(RunState& rs, int row);
void right_button_action(RunState& rs, int row);
void both_buttons_action(RunState& rs, int row);

}  // namespace chat3
