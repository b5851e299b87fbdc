// The view over rows 1 to 14 and functions 16 to 22 on it. Each kind of view is one entry of
// operations; the functions run the entry of the view mode in force.
#pragma once
#include <string_view>

#include "state/modes.h"

namespace chat3 {

struct RunState;

struct ViewOperations {
  void (*to_start)(RunState&);  // nullptr: the view has no start or end
  void (*to_end)(RunState&);
  // With no view open these open one.
  void (*line_back)(RunState&);
  void (*line_forward)(RunState&);
  void (*page_back)(RunState&);
  void (*page_forward)(RunState&);
  void (*search)(RunState&, std::string_view text);  // the view moves to what it finds
  void (*copy_top_line)(RunState&);                  // into the input line
  void (*close)(RunState&);                          // back to the display area
};

// Around every view: the member windows give way before one opens from the display area,
// and their layout comes back when it closes.
void give_way_for_view(RunState& rs);
void restore_layout_after_view(RunState& rs);

// With no view open the backscroll serves the functions that open a view; the file view's
// entry is the one the program installs (rs.hooks.file_view).
const ViewOperations& view_operations(const RunState& rs);

void view_start_function(RunState& rs);    // 16: start; Shift: end
void view_end_function(RunState& rs);      // 17: end; Shift: start
void view_back_function(RunState& rs);     // 18
void view_forward_function(RunState& rs);  // 19
void view_search_function(RunState& rs);   // 20: the input line's text
void view_copy_function(RunState& rs);     // 21: the top line into the input line
void view_close_function(RunState& rs);    // 22
// The left mouse button over the upper and the lower half of the view.
void view_page_back(RunState& rs);
void view_page_forward(RunState& rs);

}  // namespace chat3
