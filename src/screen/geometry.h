// Where the parts of the screen sit for the rows in use: the display area takes every row a
// taller terminal adds; below it the input line's two rows, the label row and the last row.
// At 24 and 25 rows: the area is rows 1 to 21, the input line 22 and 23, the labels 24.
#pragma once
#include <algorithm>

#include "platform/platform.h"

namespace chat3 {

constexpr int STANDARD_AREA_ROWS = 21;  // the display area of a 25-row screen
constexpr int LIVE_ROWS = 6;            // received lines shown below an open view

constexpr int area_rows_for(int screen_rows) { return std::max(STANDARD_AREA_ROWS, screen_rows - 4); }
inline int area_rows(const Platform& p) { return area_rows_for(p.console.rows); }
inline int input_row(const Platform& p) { return area_rows(p) + 1; }
inline int label_row(const Platform& p) { return area_rows(p) + 3; }
// An open view's rows: 1 to view_rows, the separator below, the live rows under it.
inline int view_rows(const Platform& p) { return area_rows(p) - LIVE_ROWS - 1; }
inline int separator_row(const Platform& p) { return view_rows(p) + 1; }

}  // namespace chat3
