// The window functions of the function table (37 to 44), and the layout switches the views
// and the mouse ask for.
#pragma once
#include "members/members_state.h"
#include "screen/chooser.h"
#include "screen/screen.h"
#include "state/environment.h"
#include "windows/layouts.h"
#include "windows/windows_state.h"

namespace chat3 {

constexpr int SINGLE_AREA_FUNCTION = layout_of(1)->function;
constexpr int MOVE_TO_TOP_FUNCTION = 43;
constexpr int WINDOW_MENU_FUNCTION = 44;

// The layout function (37 to 41) of a window count (1, 7, 5, 3, 2); 0 for any other count.
int layout_function(int count);
// The label of `function` (37 to 41) marked, those of the other four unmarked.
void mark_layout_label(Screen& screen, KeyTableView key_table, int function);

// The layout functions (37 to 41) and the switches that may choose a layout: true when a
// layout was chosen, which abandons an open view (its file is the caller's to close).
bool single_area_function(WindowsState& ws, Screen& screen, KeyTableView key_table);    // 37
bool seven_windows_function(WindowsState& ws, Screen& screen, KeyTableView key_table);  // 38
bool five_windows_function(WindowsState& ws, Screen& screen, KeyTableView key_table);   // 39
bool three_windows_function(WindowsState& ws, Screen& screen, KeyTableView key_table);  // 40
bool two_windows_function(WindowsState& ws, Screen& screen, KeyTableView key_table);    // 41
void auto_assign_function(Screen& screen, Environment& env, KeyTableView key_table);    // 42
void move_to_top_function(WindowsState& ws, Screen& screen, KeyTableView key_table);    // 43
void window_menu_function(WindowsState& ws, const MembersState& members, Screen& screen,
                          KeyTableView key_table);  // 44

// A view is opening: the single display area, the chosen layout kept for its return.
void give_way_to_single_area(WindowsState& ws, Screen& screen, KeyTableView key_table);
// The layout function of n member windows; any other n does nothing.
bool switch_layout(WindowsState& ws, Screen& screen, KeyTableView key_table, int n);
// After a view closed: the layout chosen last, or the single display area.
bool restore_layout(WindowsState& ws, Screen& screen, KeyTableView key_table);
// Both mouse buttons: the single display area and the member windows chosen last, in turn.
bool toggle_layout(WindowsState& ws, Screen& screen, KeyTableView key_table);

}  // namespace chat3
