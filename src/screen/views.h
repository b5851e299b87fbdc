// The view over rows 1 to 14 and functions 16 to 22 on it. Each kind of view is one entry of
// operations; the functions run the entry of the view mode in force.
#pragma once
#include <string_view>

#include "state/modes.h"

namespace chat3 {

struct Screen;
struct ScreenState;

// Each is called with the hooks' context, which a view above the screen level works on.
struct ViewOperations {
  void (*to_start)(Screen&, void* context);  // nullptr: the view has no start or end
  void (*to_end)(Screen&, void* context);
  // With no view open these open one.
  void (*line_back)(Screen&, void* context);
  void (*line_forward)(Screen&, void* context);
  void (*page_back)(Screen&, void* context);
  void (*page_forward)(Screen&, void* context);
  void (*search)(Screen&, void* context, std::string_view text);  // the view moves to what it finds
  void (*copy_top_line)(Screen&, void* context);                  // into the input line
  void (*close)(Screen&, void* context);                          // back to the display area
};

// Around every view: the member windows give way before one opens from the display area,
// and their layout comes back when it closes.
void give_way_for_view(Screen& screen);
void restore_layout_after_view(Screen& screen);

// A shown line arrived. While a view is open its separator row (row 15) carries a mark at the
// right end: "新着" in black on yellow, or "指名" in white on red once a line for the user came.
void note_line_behind_view(Screen& screen, bool for_user);
// The mark again after the separator row was drawn anew; nothing while no line waits.
void draw_behind_mark(Screen& screen);
// n cells of a view's yellow separator line from column col, the colour left set.
void draw_separator_line(Screen& screen, int col, int n);

// With no view open the backscroll serves the functions that open a view; the file view's
// entry is the one the program installs (hooks.file_view).
const ViewOperations& view_operations(const ScreenState& screen);

void view_start_function(Screen& screen);    // 16: start; Shift: end
void view_end_function(Screen& screen);      // 17: end; Shift: start
void view_back_function(Screen& screen);     // 18
void view_forward_function(Screen& screen);  // 19
void view_search_function(Screen& screen);   // 20: the input line's text
void view_copy_function(Screen& screen);     // 21: the top line into the input line
void view_close_function(Screen& screen);    // 22
// The left mouse button over the upper and the lower half of the view.
void view_page_back(Screen& screen);
void view_page_forward(Screen& screen);

}  // namespace chat3
