// The five layouts of the display area, written once: whatever depends on the window count
// is read from this table.
#pragma once
#include <algorithm>
#include <array>

namespace chat3 {

struct WindowLayout {
  int count;         // windows, the last one for everybody else; 1: the single display area
  int height;        // rows of each window but the last, its title row included, in a 21-row area
  int others_entry;  // the entry the window for everybody else shows; 0: there is none
  int function;      // the function that selects the layout
};

// In the order of their functions; the entries for everybody else follow the same order.
inline constexpr std::array<WindowLayout, 5> LAYOUTS = {{
    {1, 22, 0, 37},
    {7, 3, 21, 38},
    {5, 4, 22, 39},
    {3, 7, 23, 40},
    {2, 11, 24, 41},
}};

// The layout of a window count; nullptr for a count that has none.
constexpr const WindowLayout* layout_of(int count) {
  for (const WindowLayout& l : LAYOUTS)
    if (l.count == count) return &l;
  return nullptr;
}

// Rows of each window but the last, title included, in an area of `area_rows` rows: an even
// share, never fewer than in a 21-row area; the last window, for everybody else, takes the rest.
constexpr int window_height(const WindowLayout& l, int area_rows) { return std::max(l.height, area_rows / l.count); }
// The first row of window w (1-based) of layout l, and the rows below its title.
constexpr int window_top_in(const WindowLayout& l, int area_rows, int w) {
  return (w - 1) * window_height(l, area_rows) + 1;
}
constexpr int text_rows_in(const WindowLayout& l, int area_rows, int w) {
  if (l.count == 1) return area_rows;
  if (w < l.count) return window_height(l, area_rows) - 1;
  return area_rows - window_top_in(l, area_rows, w);
}

// The most text rows any window of any layout has in an area of `area_rows` rows.
constexpr int tallest_window_text(int area_rows) {
  int tallest = 0;
  for (const WindowLayout& l : LAYOUTS) {
    if (l.count == 1) continue;
    tallest = std::max({tallest, text_rows_in(l, area_rows, 1), text_rows_in(l, area_rows, l.count)});
  }
  return tallest;
}

// A registration slot (1 to 20; 0: none) that has a window of its own in layout l.
constexpr bool has_own_window(const WindowLayout& l, int slot) { return slot >= 1 && slot < l.count; }

}  // namespace chat3
