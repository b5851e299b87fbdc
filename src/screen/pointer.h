// The mouse: the pointer over the label row, the choosers and the input line.
#pragma once
#include "state/screen.h"

namespace chat3 {

struct RunState;

void mouse_start(RunState& rs);
void mouse_end(RunState& rs);
// Pointer movement and button presses since the last poll, handed to the routing of the
// keyboard mode (hooks.route_mouse).
void mouse_poll(RunState& rs);
void hide_pointer(RunState& rs);
void show_pointer(RunState& rs);
// Forgets presses and motion; the next poll treats the pointer as moved.
void reset_mouse_input(RunState& rs);
// Type-ahead and mouse input thrown away.
void flush_input(RunState& rs);
void remember_mouse_cell(RunState& rs);
void restore_mouse_cell(RunState& rs);
// The label under the pointer becomes the hot one (rows 23 and 24).
void hover_labels(RunState& rs, MouseCell cell);
// A click on label 1 to 10 presses its PF key; on "SHIFT" it toggles the shift lock.
void press_label(RunState& rs, int label);
// The label under a cell of row 23 or 24: 1 to 10, 21 for "SHIFT", 0 between labels.
int label_at_column(int col);

}  // namespace chat3
