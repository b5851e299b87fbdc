/*
 * Runs the window functions on the run's records. The seven that set a layout go through
 * choosing_layout, which calls the layout function and, when it reports a choice, closes the file
 * view's file. The rest pass straight through to their overloads.
 */
#include "app/adapters_windows.h"

#include "app/run_state.h"
#include "windows/window_functions.h"

namespace chat3 {
namespace {

// A layout was chosen: the file view it abandoned lets its file go.
void close_abandoned_view(RunState& rs, bool chosen) {
  if (!chosen) return;
  rs.commands.reopen_chooser = false;
  // 0 is a valid file number and -1 means none; resetting it keeps the file from being closed
  // twice.
  if (rs.commands.view_file >= 0) {
    close_file(rs.platform, rs.commands.view_file);
    rs.commands.view_file = -1;
  }
}

template <bool (*F)(WindowsState&, Screen&, KeyTableView)>
void choosing_layout(RunState& rs) {
  Screen s = screen_of(rs);
  // The layout function runs first, as an argument, and a cancelled choice leaves the view's file
  // open.
  close_abandoned_view(rs, F(rs.windows, s, rs.keys.key_table));
}

}  // namespace

// The template parameter's type picks the overload that takes the window records, not this
// function itself.
void single_area_function(RunState& rs) { choosing_layout<single_area_function>(rs); }
void seven_windows_function(RunState& rs) { choosing_layout<seven_windows_function>(rs); }
void five_windows_function(RunState& rs) { choosing_layout<five_windows_function>(rs); }
void three_windows_function(RunState& rs) { choosing_layout<three_windows_function>(rs); }
void two_windows_function(RunState& rs) { choosing_layout<two_windows_function>(rs); }
void restore_layout(RunState& rs) { choosing_layout<restore_layout>(rs); }
void toggle_layout(RunState& rs) { choosing_layout<toggle_layout>(rs); }

void auto_assign_function(RunState& rs) {
  Screen s = screen_of(rs);
  auto_assign_function(s, rs.env, rs.keys.key_table);
}

void move_to_top_function(RunState& rs) {
  Screen s = screen_of(rs);
  move_to_top_function(rs.windows, s, rs.keys.key_table);
}

void window_menu_function(RunState& rs) {
  Screen s = screen_of(rs);
  window_menu_function(rs.windows, rs.members, s, rs.keys.key_table);
}

void give_way_to_single_area(RunState& rs) {
  Screen s = screen_of(rs);
  give_way_to_single_area(rs.windows, s, rs.keys.key_table);
}

}  // namespace chat3
