// The mouse: the pointer over the label row, the choosers and the input line.
#pragma once
#include "screen/screen_state.h"

namespace chat3 {

struct Screen;

void mouse_start(Screen& screen);
void mouse_end(Screen& screen);
// The pointer reaches the rows down to the label row, wherever the screen's rows put it.
void fit_pointer_range(Screen& screen);
// Pointer movement and button presses since the last poll, handed to the routing of the
// keyboard mode (hooks.route_mouse).
void mouse_poll(Screen& screen);
void hide_pointer(Screen& screen);
void show_pointer(Screen& screen);
// Forgets presses and motion; the next poll treats the pointer as moved.
void reset_mouse_input(Screen& screen);
// Type-ahead and mouse input thrown away.
void flush_input(Screen& screen);
void remember_mouse_cell(Screen& screen);
void restore_mouse_cell(Screen& screen);
// The label under the pointer becomes the hot one (the label row and the row above it).
void hover_labels(Screen& screen, MouseCell cell);
// A click on label 1 to 10 presses its PF key; on "SHIFT" it toggles the shift lock.
void press_label(Screen& screen, int label);
// The label under a cell of those rows: 1 to 10, 21 for "SHIFT", 0 between labels.
int label_at_column(int col);

}  // namespace chat3
