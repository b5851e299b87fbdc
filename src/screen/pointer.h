// The mouse: the pointer over the label row, the choosers and the input line.
#pragma once

namespace chat3 {

struct RunState;

void mouse_start(RunState& rs);
void mouse_end(RunState& rs);
// Reacts to pointer movement and button presses since the last poll.
void mouse_poll(RunState& rs);
void hide_pointer(RunState& rs);
void show_pointer(RunState& rs);
// Forgets presses and motion; the next poll treats the pointer as moved.
void reset_mouse_input(RunState& rs);
// Type-ahead and mouse input thrown away.
void flush_input(RunState& rs);
void remember_mouse_cell(RunState& rs);
void restore_mouse_cell(RunState& rs);
// The label under a cell of row 23 or 24: 1 to 10, 21 for "SHIFT", 0 between labels.
int label_at_column(int col);

}  // namespace chat3
