// The window functions of the function table (37 to 44), and the layout switches the views
// and the mouse ask for.
#pragma once
#include "windows/layouts.h"

namespace chat3 {

struct RunState;

constexpr int SINGLE_AREA_FUNCTION = layout_of(1)->function;
constexpr int MOVE_TO_TOP_FUNCTION = 43;
constexpr int WINDOW_MENU_FUNCTION = 44;

// The layout function (37 to 41) of a window count (1, 7, 5, 3, 2); 0 for any other count.
int layout_function(int count);
// The label of `function` (37 to 41) marked, those of the other four unmarked.
void mark_layout_label(RunState& rs, int function);

void single_area_function(RunState& rs);    // 37
void seven_windows_function(RunState& rs);  // 38
void five_windows_function(RunState& rs);   // 39
void three_windows_function(RunState& rs);  // 40
void two_windows_function(RunState& rs);    // 41
void auto_assign_function(RunState& rs);    // 42
void move_to_top_function(RunState& rs);    // 43
void window_menu_function(RunState& rs);    // 44

// A view is opening: the single display area, the chosen layout kept for its return.
void give_way_to_single_area(RunState& rs);
// The layout function of n member windows; any other n does nothing.
void switch_layout(RunState& rs, int n);
// After a view closed: the layout chosen last, or the single display area.
void restore_layout(RunState& rs);
// Both mouse buttons: the single display area and the member windows chosen last, in turn.
void toggle_layout(RunState& rs);

}  // namespace chat3
