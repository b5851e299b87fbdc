// The window functions over the run: a layout chosen abandons the file view, whose record is
// the commands folder's, so the move is made here.
#pragma once

namespace chat3 {

struct RunState;

void single_area_function(RunState& rs);    // 37
void seven_windows_function(RunState& rs);  // 38
void five_windows_function(RunState& rs);   // 39
void three_windows_function(RunState& rs);  // 40
void two_windows_function(RunState& rs);    // 41
void auto_assign_function(RunState& rs);    // 42
void move_to_top_function(RunState& rs);    // 43
void window_menu_function(RunState& rs);    // 44

void give_way_to_single_area(RunState& rs);
void restore_layout(RunState& rs);
void toggle_layout(RunState& rs);

}  // namespace chat3
