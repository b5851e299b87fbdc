#include "platform/console.h"

#include <algorithm>

#include "base/sjis_literal.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace chat3 {

namespace {

constexpr const char* TITLE_TOO_LONG = "タイトル文字列が長すぎます。"_sjis;
// Stored for a lead byte that comes without its trail: it cannot pair with the next cell.
constexpr uint8_t LONE_LEAD = 0x80;

bool valid_row(const Console& con, int row) { return row >= 1 && row <= con.rows; }

ScreenRow& row_of(Platform& p, int row) { return p.console.grid[row - 1]; }

void mark_row(Console& con, int row) {
  con.dirty_rows.set(static_cast<size_t>(row - 1));
  con.changed = true;
}

ScreenRow blank_row() {
  ScreenRow r;
  r.fill(Cell{' ', NORMAL_ATTR});
  return r;
}

// Cells of the character at u: a lead byte pairs with a trail byte after it.
int unit_size(const ScreenRow& r, int u) {
  return is_lead_byte(r[u].ch) && u + 1 < SCREEN_COLS && is_trail_byte(r[u + 1].ch) ? 2 : 1;
}

// Writes cells along one row left to right, reading how its bytes pair up as it goes: the
// pairing of a cell depends on every byte before it, so the reading resumes from a cell
// known to start a character that no later write can move, instead of from column 1.
struct RowWriter {
  ScreenRow& r;
  int anchor = 0;  // 0-based, starts a character, and nothing at or before it is rewritten
  bool changed = false;

  void set(int c, Cell v) {
    if (r[c] == v) return;
    r[c] = v;
    changed = true;
  }

  // Cells first..last (0-based, inclusive) are about to be replaced: a double-byte character
  // cut in two by the edge of that span loses its other half, which becomes a blank.
  void open_span(int first, int last) {
    // Whether a cell starts a character depends on the bytes up to it: those up to first - 2
    // stay as they are from here on.
    for (int n; anchor + (n = unit_size(r, anchor)) <= first - 2;) anchor += n;
    int u = anchor;
    while (u < first) u += unit_size(r, u);
    const bool first_is_trail = u > first;
    bool last_is_lead = false;
    if (last < SCREEN_COLS - 1) {
      while (u < last) u += unit_size(r, u);
      last_is_lead = u == last && unit_size(r, u) == 2;
    }
    if (first > 0 && first_is_trail) set(first - 1, {' ', r[first - 1].attr});
    if (last < SCREEN_COLS - 1 && last_is_lead) set(last + 1, {' ', r[last + 1].attr});
  }

  // Whether cell c (0-based) starts a character as the row reads now.
  bool starts_character(int c) const {
    int u = anchor;
    while (u < c) u += unit_size(r, u);
    return u == c;
  }

  // open_span when `first` starts a character: only the far edge can cut a pair, and nothing
  // before it is read.
  void open_span_at_start(int first, int last) {
    int u = first, n = unit_size(r, u);
    if (u + n <= last) n = unit_size(r, u += n);  // a span is at most two cells
    if (last < SCREEN_COLS - 1 && n == 2 && u == last) set(last + 1, {' ', r[last + 1].attr});
  }
};

// n cells of one byte from (row, col), clipped to the row.
void fill(Platform& p, int row, int col, int n, uint8_t ch, uint8_t attr) {
  if (!valid_row(p.console, row) || n <= 0) return;
  const int first = std::max(col, 1), last = std::min(col + n - 1, SCREEN_COLS);
  if (first > last) return;
  RowWriter w{row_of(p, row)};
  w.open_span(first - 1, last - 1);
  for (int c = first; c <= last; ++c) w.set(c - 1, {ch, attr});
  if (w.changed) mark_row(p.console, row);
}

// One character at the text cursor in the current colour; the cursor advances by its size.
// `w` writes the cursor's row; nothing is written when the row is off the screen.
// `at_start`: the cursor's cell is known to start a character.
void write_code(Platform& p, RowWriter* w, KeyCode code, bool at_start = false) {
  Console& con = p.console;
  const int size = code_size(code);
  const int col = con.col;
  con.col += size;
  if (w == nullptr || col < 1 || col + size - 1 > SCREEN_COLS) return;  // nothing wraps
  uint8_t first = static_cast<uint8_t>(size == 2 ? code >> 8 : code);
  if (size == 1 && is_lead_byte(first)) first = LONE_LEAD;
  if (at_start) {
    w->open_span_at_start(col - 1, col + size - 2);
  } else {
    w->open_span(col - 1, col + size - 2);
  }
  w->set(col - 1, {first, con.colour});
  if (size == 2) w->set(col, {static_cast<uint8_t>(code & 0xFF), con.colour});
}

// Writes characters at the text cursor, one after the other, on the cursor's row.
template <typename Each>
void write_on_cursor_row(Platform& p, Each&& each) {
  const int row = p.console.row;
  if (!valid_row(p.console, row)) return each(nullptr);
  RowWriter w{row_of(p, row)};
  each(&w);
  if (w.changed) mark_row(p.console, row);
}

// Whether cell c (0-based) starts a character that bytes written from c on cannot join to
// the one before: no lead byte stands alone just before it.
bool clean_start(const ScreenRow& r, int c) {
  int u = 0, n = 2;
  while (u < c) u += (n = unit_size(r, u));
  return u == c && (n == 2 || !is_lead_byte(r[c - 1].ch));
}

// Text from a clean start, its cells written straight from its own pairing. Written one
// character at a time, each character would cut the pair at its far edge, and the next would
// overwrite that blank: only the pair cut at the far edge of the whole span is left, as the
// old row read from the span's start pairs it.
void write_span(Platform& p, ScreenRow& r, std::string_view text) {
  Console& con = p.console;
  const int first = con.col - 1;
  con.col += static_cast<int>(text.size());  // a byte of text a cell
  // The characters that fit before column 81: a pair never straddles it.
  size_t written = 0;
  while (written < text.size()) {
    const size_t n = pair_at(text, written) ? 2 : 1;
    if (first + static_cast<int>(written + n) > SCREEN_COLS) break;
    written += n;
  }
  if (written == 0) return;
  RowWriter w{r, first};
  w.open_span(first, first + static_cast<int>(written) - 1);
  for (size_t k = 0; k < written; ++k) {
    auto b = static_cast<uint8_t>(text[k]);
    if (pair_at(text, k)) {
      w.set(first + static_cast<int>(k), {b, con.colour});
      ++k;
      b = static_cast<uint8_t>(text[k]);
    } else if (is_lead_byte(b)) {
      b = LONE_LEAD;
    }
    w.set(first + static_cast<int>(k), {b, con.colour});
  }
  if (w.changed) mark_row(con, con.row);
}

void put_code_text(Platform& p, std::string_view text) {
  Console& con = p.console;
  if (valid_row(con, con.row) && con.col >= 1 && con.col <= SCREEN_COLS && clean_start(row_of(p, con.row), con.col - 1))
    return write_span(p, row_of(p, con.row), text);
  write_on_cursor_row(p, [&](RowWriter* w) {
    // Once the cell after a written character starts a character, so does the cell after
    // each next one (a written character is whole), and its near edge needs no reading.
    bool at_start = false;
    for (size_t i = 0; i < text.size();) {
      const auto b = static_cast<uint8_t>(text[i]);
      if (pair_at(text, i)) {
        write_code(p, w, static_cast<KeyCode>(b << 8 | static_cast<uint8_t>(text[i + 1])), at_start);
        i += 2;
      } else {
        write_code(p, w, b, at_start);
        ++i;
      }
      const int next = p.console.col - 1;
      if (!at_start && w != nullptr && next >= 1 && next < SCREEN_COLS) at_start = w->starts_character(next);
    }
  });
}

}  // namespace

void cell_kinds(const ScreenRow& row, RowKinds& kinds) {
  for (int c = 0; c < SCREEN_COLS;) {
    const int n = unit_size(row, c);
    if (n == 2) {
      kinds[c] = CELL_LEAD;
      kinds[c + 1] = CELL_TRAIL;
    } else {
      kinds[c] = is_lead_byte(row[c].ch) ? CELL_BROKEN : CELL_SINGLE;
    }
    c += n;
  }
}

void frame_sent(Console& con) {
  con.changed = false;
  con.scroll_count = 0;
  con.dirty_rows.reset();
}

// Cursor.

void at(Platform& p, int row, int col) {
  p.console.row = std::clamp(row, 1, p.console.rows);
  p.console.col = std::clamp(col, 1, SCREEN_COLS);
}
std::pair<int, int> cursor(const Platform& p) { return {p.console.row, p.console.col}; }
void cursor_left(Platform& p) { p.console.col = std::max(1, std::min(p.console.col, SCREEN_COLS + 1) - 1); }
void cursor_right(Platform& p) { p.console.col = std::min(SCREEN_COLS, p.console.col + 1); }
void cursor_up(Platform& p) { p.console.row = std::max(1, p.console.row - 1); }
void cursor_down(Platform& p) { p.console.row = std::min(p.console.rows, p.console.row + 1); }
void to_column_1(Platform& p) { p.console.col = 1; }
void new_line(Platform& p) {
  p.console.row = std::min(p.console.rows, p.console.row + 1);
  p.console.col = 1;
}
void save_cursor(Platform& p) {
  p.console.saved_row = p.console.row;
  p.console.saved_col = p.console.col;
}
void restore_cursor(Platform& p) {
  p.console.row = p.console.saved_row;
  p.console.col = p.console.saved_col;
}
void sync_hardware_cursor(Platform& p) {
  Console& con = p.console;
  const int row = std::clamp(con.row, 1, p.console.rows), col = std::clamp(con.col, 1, SCREEN_COLS);
  if (row == con.hw_row && col == con.hw_col) return;
  con.hw_row = row;
  con.hw_col = col;
  con.changed = true;
}
void hide_cursor(Platform& p) {
  Console& con = p.console;
  con.hidden_was_visible = con.hw_visible;
  if (con.hw_visible) con.changed = true;
  con.hw_visible = false;
}
void show_cursor(Platform& p) {
  Console& con = p.console;
  if (con.hw_visible != con.hidden_was_visible) con.changed = true;
  con.hw_visible = con.hidden_was_visible;
}

// Output.

void put_char(Platform& p, KeyCode code) {
  write_on_cursor_row(p, [&](RowWriter* w) { write_code(p, w, code); });
}

void put_text(Platform& p, std::string_view text) {
  if (text.empty() || text.size() > SCREEN_COLS) return;
  put_code_text(p, text);
}

void blank_columns(Platform& p, int n) {
  if (n <= 0) return;
  fill(p, p.console.row, p.console.col, n, ' ', p.console.colour);
  p.console.col += n;
}

std::string number_text(const Platform& p, long n) {
  const std::string digits = std::to_string(n);
  if (!p.console.wide_digits) return digits;
  std::string out;
  for (char ch : digits) {
    if (ch == '-') out += "－"_sjis;
    else if (ch == '.') out += "．"_sjis;
    else if (ch == ' ') out += "　"_sjis;
    else { out += '\x82'; out += static_cast<char>(0x4F + (ch - '0')); }
  }
  return out;
}

void put_number(Platform& p, long n) { put_code_text(p, number_text(p, n)); }
void wide_digits(Platform& p, bool on) { p.console.wide_digits = on; }
void put_spaces(Platform& p, int n) { blank_columns(p, n); }
void put_wide_spaces(Platform& p, int n) {
  write_on_cursor_row(p, [&](RowWriter* w) {
    for (int i = 0; i < n; ++i) write_code(p, w, 0x8140);
  });
}

// Colours.

void set_colour(Platform& p, uint8_t colour) { p.console.colour = colour & 0x07; }
void set_reverse(Platform& p, uint8_t colour) { p.console.colour = static_cast<uint8_t>((colour & 0x07) << 4); }
void set_normal(Platform& p) { p.console.colour = NORMAL_ATTR; }
void set_background(Platform& p, uint8_t colour) {
  p.console.colour = static_cast<uint8_t>((p.console.colour & 0x0F) | (colour & 0x07) << 4);
}
void swap_current_colour(Platform& p) {
  const uint8_t a = p.console.colour;
  p.console.colour = static_cast<uint8_t>((a << 4) | (a >> 4));
}
void set_attribute(Platform& p, uint8_t attr) { p.console.colour = attr; }
uint8_t current_attribute(const Platform& p) { return p.console.colour; }
void put_text_in(Platform& p, uint8_t attr, std::string_view text) {
  set_attribute(p, attr);
  put_text(p, text);
  set_normal(p);
}

// Erasing.

void erase_columns(Platform& p, int n) { fill(p, p.console.row, p.console.col, n, ' ', NORMAL_ATTR); }
void erase_to_end_of_row(Platform& p) {
  fill(p, p.console.row, p.console.col, SCREEN_COLS - p.console.col + 1, ' ', NORMAL_ATTR);
}
void erase_box(Platform& p, int row, int col, int height, int width) {
  for (int r = row; r < row + height; ++r) fill(p, r, col, width, ' ', NORMAL_ATTR);
}
void erase_rows(Platform& p, int row, int n) { erase_box(p, row, 1, n, SCREEN_COLS); }
void clear_screen(Platform& p) {
  erase_rows(p, 1, p.console.rows - 1);
  p.console.row = 1;
  p.console.col = 1;
}
void erase_last_row(Platform& p) { erase_rows(p, p.console.rows, 1); }

void set_screen_rows(Platform& p, int rows) {
  Console& con = p.console;
  con.rows = std::clamp(rows, SCREEN_ROWS, MAX_SCREEN_ROWS);
  con.grid.fill(blank_row());
  con.row = std::min(con.row, con.rows);
  con.saved_row = std::min(con.saved_row, con.rows);
  con.hw_row = std::min(con.hw_row, con.rows);
  con.scroll_count = 0;
  con.dirty_rows.set();
  con.changed = true;
}

// Scrolling.

namespace {

bool clip_band(const Console& con, int& top, int& height) {
  if (top < 1 || top > con.rows || height < 1) return false;
  height = std::min(height, con.rows - top + 1);
  return true;
}

void note_scroll(Console& con, int top, int height, int dir) {
  if (con.scroll_count < static_cast<int>(con.scrolls.size())) con.scrolls[con.scroll_count] = {top, height, dir};
  if (con.scroll_count <= static_cast<int>(con.scrolls.size())) ++con.scroll_count;
  for (int r = top; r < top + height; ++r) mark_row(con, r);
}

}  // namespace

void scroll_up(Platform& p, int top, int height) {
  if (!clip_band(p.console, top, height)) return;
  Grid& g = p.console.grid;
  for (int r = top; r < top + height - 1; ++r) g[r - 1] = g[r];
  g[top + height - 2] = blank_row();
  note_scroll(p.console, top, height, +1);
}

void scroll_down(Platform& p, int top, int height) {
  if (!clip_band(p.console, top, height)) return;
  Grid& g = p.console.grid;
  for (int r = top + height - 1; r > top; --r) g[r - 1] = g[r - 2];
  g[top - 1] = blank_row();
  note_scroll(p.console, top, height, -1);
}

// Whole rows.

RowCells save_row(const Platform& p, int row) {
  RowCells out{};
  if (!valid_row(p.console, row)) return out;
  const ScreenRow& r = p.console.grid[row - 1];
  for (int c = 0; c < SCREEN_COLS; ++c) {
    out[2 * c] = r[c].ch;
    out[2 * c + 1] = r[c].attr;
  }
  return out;
}

void restore_row(Platform& p, int row, const RowCells& cells) {
  if (!valid_row(p.console, row)) return;
  ScreenRow& r = row_of(p, row);
  ScreenRow now;
  for (int c = 0; c < SCREEN_COLS; ++c) now[c] = {cells[2 * c], cells[2 * c + 1]};
  if (now == r) return;
  r = now;
  mark_row(p.console, row);
}

// Framed windows.

void open_window(Platform& p, int row, int col, int height, int width) {
  Console& con = p.console;
  con.win_row = row;
  con.win_col = col;
  con.win_height = std::max(height, 0);
  con.win_width = std::max(width, 0);
  con.win_attr = con.colour;
  const uint8_t a = con.colour;
  const int top = row - 1, bottom = row + con.win_height, left = col - 1, right = col + con.win_width;
  fill(p, top, left, 1, FRAME_TOP_LEFT, a);
  fill(p, top, col, con.win_width, FRAME_HORIZONTAL, a);
  fill(p, top, right, 1, FRAME_TOP_RIGHT, a);
  for (int r = row; r < bottom; ++r) {
    fill(p, r, left, 1, FRAME_VERTICAL, a);
    fill(p, r, right, 1, FRAME_VERTICAL, a);
  }
  fill(p, bottom, left, 1, FRAME_BOTTOM_LEFT, a);
  fill(p, bottom, col, con.win_width, FRAME_HORIZONTAL, a);
  fill(p, bottom, right, 1, FRAME_BOTTOM_RIGHT, a);
}

bool window_title(Platform& p, std::string_view text) {
  Console& con = p.console;
  const int width = static_cast<int>(text.size());  // a double-byte character is two bytes, two columns
  if (width > con.win_width) {
    set_error(p, TITLE_TOO_LONG);
    return false;
  }
  const int saved_row = con.row, saved_col = con.col;
  con.row = con.win_row - 1;
  con.col = con.win_col + (con.win_width - width) / 2;
  put_code_text(p, text);
  con.row = saved_row;
  con.col = saved_col;
  return true;
}

void window_colour(Platform& p, uint8_t attr) {
  p.console.win_attr = attr;
  clear_window(p);
}

void clear_window(Platform& p) {
  const Console& con = p.console;
  for (int r = con.win_row; r < con.win_row + con.win_height; ++r)
    fill(p, r, con.win_col, con.win_width, ' ', con.win_attr);
}

// Reading the grid.

Cell cell_at(const Platform& p, int row, int col) {
  if (!valid_row(p.console, row) || col < 1 || col > SCREEN_COLS) return {};
  return p.console.grid[row - 1][col - 1];
}

std::string row_bytes(const Platform& p, int row) {
  std::string out;
  if (!valid_row(p.console, row)) return out;
  for (const Cell& c : p.console.grid[row - 1]) out += static_cast<char>(c.ch);
  return out;
}

std::string row_utf8(const Platform& p, int row) {
  std::string out;
  if (!valid_row(p.console, row)) return out;
  const ScreenRow& r = p.console.grid[row - 1];
  RowKinds kinds;
  cell_kinds(r, kinds);
  for (int c = 0; c < SCREEN_COLS; ++c) {
    char32_t u = ' ';
    if (kinds[c] == CELL_LEAD) {
      u = sjis_to_unicode(static_cast<uint16_t>(r[c].ch << 8 | r[c + 1].ch));
      if (!u) u = U'\u3013';
      ++c;
    } else if (kinds[c] == CELL_SINGLE && r[c].ch != 0) {
      u = sjis_to_unicode(r[c].ch);
      if (!u) u = U'\uFFFD';
    }
    append_utf8(out, u);
  }
  return out;
}

}  // namespace chat3
