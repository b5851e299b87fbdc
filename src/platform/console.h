// The 25 x 80 text screen: a grid of byte/attribute cells and the operations on it.
// Nothing here talks to the terminal; the display sends the grid (display.h).
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace chat3 {

struct Platform;

constexpr int SCREEN_ROWS = 25;      // the standard screen; a taller terminal gives more rows
constexpr int MAX_SCREEN_ROWS = 120;  // a terminal taller than this shows its rows below blank
constexpr int SCREEN_COLS = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};
using ScreenRow = std::array<Cell, SCREEN_COLS>;
using Grid = std::array<ScreenRow, MAX_SCREEN_ROWS>;
using RowSet = std::bitset<MAX_SCREEN_ROWS>;  // bit 0 for row 1
using RowCells = std::array<uint8_t, 2 * SCREEN_COLS>;  // 160 bytes: char, attr, char, attr, ...

// Colours by attribute value.
enum Colour : uint8_t { BLACK = 0, BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, MAGENTA = 5, YELLOW = 6, WHITE = 7 };
constexpr uint8_t NORMAL_ATTR = 0x07;

// Single-byte line-drawing codes of the text screen (one cell each).
constexpr uint8_t FRAME_TOP_LEFT = 0x01, FRAME_TOP_RIGHT = 0x02, FRAME_BOTTOM_LEFT = 0x03,
                  FRAME_BOTTOM_RIGHT = 0x04, FRAME_VERTICAL = 0x05, FRAME_HORIZONTAL = 0x06;
constexpr uint8_t FRAME_CROSS = 0x10, FRAME_LEFT_T = 0x14, FRAME_BOTTOM_T = 0x15, FRAME_TOP_T = 0x16,
                  FRAME_RIGHT_T = 0x17;
constexpr uint8_t ARROW_UP = 0x18, ARROW_DOWN = 0x19, ARROW_RIGHT = 0x1A, ARROW_LEFT = 0x1B;

struct Console {
  Grid grid{};
  int rows = SCREEN_ROWS;  // rows in use, SCREEN_ROWS .. MAX_SCREEN_ROWS; the last is the old row 25
  int row = 1, col = 1;  // text cursor, 1-based
  int saved_row = 1, saved_col = 1;
  int hw_row = 1, hw_col = 1;  // the blinking cursor
  bool hw_visible = true;
  bool hidden_was_visible = true;  // shape found at hiding time
  uint8_t colour = NORMAL_ATTR;
  bool wide_digits = false;
  // The last framed window, for window_title / window_colour / clear_window.
  int win_row = 1, win_col = 1, win_height = 0, win_width = 0;
  uint8_t win_attr = NORMAL_ATTR;  // the inner area's colour (clear_window)
  // Bands scrolled since the last frame, a hint for the display: top, height, +1 up / -1 down.
  struct Scroll { int top, height, dir; };
  std::array<Scroll, 8> scrolls{};
  int scroll_count = 0;  // > 8 means "too many, diff plainly"
  // Rows that may differ from what the display last sent: the display looks at no other row.
  // All of them until the first frame.
  RowSet dirty_rows = RowSet{}.set();
  bool changed = false;
};

// The display sent a frame of everything above: nothing is changed since.
void frame_sent(Console& con);

// Cursor. at() keeps the position on the screen; output may move the text cursor past
// column 80, where further output is not shown.
void at(Platform& p, int row, int col);
std::pair<int, int> cursor(const Platform& p);
void cursor_left(Platform& p);
void cursor_right(Platform& p);
void cursor_up(Platform& p);
void cursor_down(Platform& p);
void to_column_1(Platform& p);
void new_line(Platform& p);
void save_cursor(Platform& p);
void restore_cursor(Platform& p);
void sync_hardware_cursor(Platform& p);
void hide_cursor(Platform& p);  // remembers whether it was visible ...
void show_cursor(Platform& p);  // ... and gives that back, so nested pairs unwind in order

// Output at the text cursor in the current colour; nothing wraps or scrolls. A character
// that does not fit before column 81 is not shown; a single byte written over one half of a
// double-byte character leaves the other half blank; a lead byte without its trail is shown
// as an invalid byte.
void put_char(Platform& p, KeyCode code);
void put_text(Platform& p, std::string_view text);  // 0 or >= 81 bytes: nothing
void blank_columns(Platform& p, int n);
void put_number(Platform& p, long n);
std::string number_text(const Platform& p, long n);  // as put_number would show it
void wide_digits(Platform& p, bool on);
void put_spaces(Platform& p, int n);
void put_wide_spaces(Platform& p, int n);

// Colours.
void set_colour(Platform& p, uint8_t colour);
void set_reverse(Platform& p, uint8_t colour);
void set_normal(Platform& p);
void set_background(Platform& p, uint8_t colour);
void swap_current_colour(Platform& p);
void set_attribute(Platform& p, uint8_t attr);  // a whole attribute byte
uint8_t current_attribute(const Platform& p);
void put_text_in(Platform& p, uint8_t attr, std::string_view text);

// Erasing, in the normal colour, text cursor unchanged (clear_screen excepted).
void erase_columns(Platform& p, int n);
void erase_to_end_of_row(Platform& p);
void erase_box(Platform& p, int row, int col, int height, int width);
void erase_rows(Platform& p, int row, int n);
void clear_screen(Platform& p);
void erase_last_row(Platform& p);  // the row below the label row
// Takes `rows` rows (clamped to SCREEN_ROWS .. MAX_SCREEN_ROWS), all blank and to be sent.
void set_screen_rows(Platform& p, int rows);

// Scrolling a band of whole rows by one.
void scroll_up(Platform& p, int top, int height);
void scroll_down(Platform& p, int top, int height);

// Whole rows.
RowCells save_row(const Platform& p, int row);
void restore_row(Platform& p, int row, const RowCells& cells);

// Framed windows: the frame surrounds the inner area whose first cell is (row, col).
void open_window(Platform& p, int row, int col, int height, int width);
bool window_title(Platform& p, std::string_view text);  // false: too wide (pending error set)
void window_colour(Platform& p, uint8_t attr);
void clear_window(Platform& p);

// How a row's bytes pair up, read from column 1: a lead byte followed by a trail byte is one
// character over two cells; a lead byte without its trail is broken and shows as a blank.
enum CellKind : uint8_t { CELL_SINGLE, CELL_LEAD, CELL_TRAIL, CELL_BROKEN };
using RowKinds = std::array<uint8_t, SCREEN_COLS>;
void cell_kinds(const ScreenRow& row, RowKinds& kinds);

// Reading the grid (tests and the backscroll copy).
Cell cell_at(const Platform& p, int row, int col);
std::string row_bytes(const Platform& p, int row);  // the 80 Shift-JIS bytes
std::string row_utf8(const Platform& p, int row);   // as the user sees it

}  // namespace chat3
