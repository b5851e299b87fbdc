/*
 * Stores lines at `head` of a ring and draws the display area and the scrolled view from it. The
 * marker sits at `head`, so walking forward from there leads from the oldest line to the newest.
 * reserve_backscroll has to run first; without it storing, searching and scrolling do nothing. The
 * view is two slot numbers, view_top for row 1 and view_next for the slot after the last row
 * drawn, which scrolling moves together. A search leaves its hit in found_line for
 * show_found_line, and has_stored_lines sets read_pos for next_stored_line.
 */
#include "screen/backscroll.h"

#include <algorithm>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "platform/system.h"
#include "screen/geometry.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "screen/screen.h"
#include "screen/views.h"

namespace chat3 {
namespace {

constexpr size_t MAX_BACKSCROLL_BLOCK = 65520;
constexpr uint8_t MARKER_DOT = 0xA5;  // half-width katakana middle dot
constexpr std::string_view SEARCHING = "検索中"_sjis;
constexpr std::string_view NO_MEMORY = "メモリ不足で起動できません。"_sjis;
constexpr int SHIFT_SCROLL_MS = 30;  // pace of the continuous scroll while Shift is held
constexpr int64_t SEARCH_LOOK_MS = 20;

BackscrollState& ring(Screen& screen) { return screen.state.backscroll; }

uint8_t* slot_ptr(Screen& screen, int slot) { return ring(screen).block.data() + static_cast<size_t>(slot) * SLOT_BYTES; }

// Byte 0 holds the attribute, byte 1 is zero and the 80 text bytes follow. The padding wipes what
// an older line left in the slot; text past 80 bytes is cut.
void write_slot(Screen& screen, int slot, uint8_t attr, std::string_view text) {
  uint8_t* s = slot_ptr(screen, slot);
  s[0] = attr;
  s[1] = 0;
  const size_t n = std::min<size_t>(text.size(), LINE_TEXT);
  std::copy(text.begin(), text.begin() + static_cast<long>(n), s + 2);
  std::fill(s + 2 + n, s + SLOT_BYTES, static_cast<uint8_t>(' '));
}

uint8_t marker_attr(Screen& screen) { return colour_attr(screen.state.popups, CYAN); }

void write_marker(Screen& screen, int slot) {
  std::string dots(LINE_TEXT, static_cast<char>(MARKER_DOT));
  write_slot(screen, slot, marker_attr(screen), dots);
}

void show_slot(Screen& screen, int slot) {
  Platform& p = screen.platform;
  set_attribute(p, slot_attr(screen.state.backscroll, slot));
  put_text(p, slot_text(screen.state.backscroll, slot));
  set_normal(p);
}

// A slot's text without the blanks that pad it to 80 bytes.
std::string_view without_padding(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// A negative number has a negative remainder in C++, hence the added count: in 100 slots, 10 back
// from slot 3 gives -7, then 93. slot_count must not be 0, so the ring has to be reserved.
int move_back(const Screen& screen, int slot, int n) {
  const int count = screen.state.backscroll.slot_count;
  return ((slot - n) % count + count) % count;
}

void position_at_end(Screen& screen) {
  BackscrollState& b = ring(screen);
  // The newest line falls on the last row of the display area: with head at 50 and 20 rows, row 1
  // shows slot 30 and row 20 slot 49. The marker stays out of sight.
  b.view_top = move_back(screen, b.head, area_rows(screen.platform));
  b.view_next = b.view_top;
}

void position_at_start(Screen& screen) {
  BackscrollState& b = ring(screen);
  b.view_top = b.view_next = b.head;
}

// Rows `first` to `last` from slot `slot` on; the slot after the last drawn.
int draw_slots_on(Screen& screen, int first, int last, int slot) {
  Platform& p = screen.platform;
  for (int row = first; row <= last; ++row) {
    at(p, row, 1);
    show_slot(screen, slot);
    slot = next_slot(screen.state.backscroll, slot);
  }
  return slot;
}

// Starts at view_next, not view_top, so callers set view_next before the call.
void draw_lines(Screen& screen, int n) {
  BackscrollState& b = ring(screen);
  b.view_next = draw_slots_on(screen, 1, n, b.view_next);
  at(screen.platform, n + 1, 1);
}

void draw_separator(Screen& screen) {
  draw_separator_line(screen, 1, SCREEN_COLS);
  set_normal(screen.platform);
}

void open_view(Screen& screen) {
  view_end(screen);
  draw_separator(screen);
  screen.state.view_mode = ViewMode::backscroll;
}

void scroll_back_one(Screen& screen) {
  BackscrollState& b = ring(screen);
  Platform& p = screen.platform;
  scroll_down(p, 1, view_rows(p));
  // Both numbers wrap with the ring, so scrolling does not stop at the oldest line: it passes the
  // marker and comes to the newest.
  b.view_top = prev_slot(screen.state.backscroll, b.view_top);
  b.view_next = prev_slot(screen.state.backscroll, b.view_next);
  at(p, 1, 1);
  show_slot(screen, b.view_top);
  flush_typeahead(screen);
}

void scroll_forward_one(Screen& screen) {
  BackscrollState& b = ring(screen);
  Platform& p = screen.platform;
  scroll_up(p, 1, view_rows(p));
  at(p, view_rows(p), 1);
  // view_next is the slot just below the view, so it is drawn before both numbers move; moving
  // first would skip a line.
  show_slot(screen, b.view_next);
  b.view_top = next_slot(screen.state.backscroll, b.view_top);
  b.view_next = next_slot(screen.state.backscroll, b.view_next);
  flush_typeahead(screen);
}

// n steps, then on while Shift is held, taking one received character per step.
void scroll(Screen& screen, int n, void (*step)(Screen&)) {
  for (int i = 0; i < n; ++i) step(screen);
  Platform& p = screen.platform;
  while (shift_key_held(p)) {
    step(screen);
    // The wait shows the step and lets the Shift state change.
    serve_and_wait(screen, {.line = LineService::take_and_wait}, Deadline::after(SHIFT_SCROLL_MS));
  }
}

}  // namespace

// Points into the ring's own memory, padding included: the text changes when the slot is stored
// again and is gone once the ring is released.
std::string_view slot_text(const BackscrollState& b, int slot) {
  return {reinterpret_cast<const char*>(b.block.data()) + static_cast<size_t>(slot) * SLOT_BYTES + 2, LINE_TEXT};
}

uint8_t slot_attr(const BackscrollState& b, int slot) {
  return b.block[static_cast<size_t>(slot) * SLOT_BYTES];
}

int next_slot(const BackscrollState& b, int slot) { return slot + 1 == b.slot_count ? 0 : slot + 1; }

int prev_slot(const BackscrollState& b, int slot) { return slot == 0 ? b.slot_count - 1 : slot - 1; }

void reserve_backscroll(Screen& screen) {
  BackscrollState& b = ring(screen);
  Platform& p = screen.platform;
  if (b.reserved) return;
  const size_t want = static_cast<size_t>(std::max<int>(screen.env.backlog_lines, MIN_SLOTS)) * SLOT_BYTES;
  // A block holds 65520 bytes at most, which is 799 slots with 2 bytes over. A wish for 800 lines
  // needs 65600 bytes and is refused, so the fallback takes the largest block it can get, down to
  // 25 slots or 2050 bytes.
  if (!allocate_block(p, want, b.block)) {
    const size_t got = allocate_largest(p, static_cast<size_t>(MIN_SLOTS) * SLOT_BYTES, b.block);
    if (got == 0) {
      clear_screen(p);
      throw FatalError{std::string(NO_MEMORY)};
    }
    if (b.block.size() > MAX_BACKSCROLL_BLOCK) b.block.resize(MAX_BACKSCROLL_BLOCK);
  }
  b.reserved = true;
  b.slot_count = static_cast<int>(b.block.size() / SLOT_BYTES);
  // Slots must hold blanks, not the zero bytes of a new block: zeros do not count as padding, and
  // empty slots would pass for stored lines.
  for (int s = 0; s < b.slot_count; ++s) write_slot(screen, s, NORMAL_ATTR, "");
  b.head = 0;
  b.found_line = 0;
  b.view_top = b.view_next = b.read_pos = 0;
}

void release_backscroll(Screen& screen) {
  BackscrollState& b = ring(screen);
  if (!b.reserved) return;
  release_block(screen.platform, b.block);
  b.reserved = false;
  b.slot_count = 0;
}

void show_backscroll_size(Screen& screen) {
  Platform& p = screen.platform;
  at(p, area_rows(p), 1);
  put_text(p, "backscroll = ");
  put_number(p, ring(screen).slot_count);
}

// The new line overwrites the marker, which then takes the next slot, where the oldest line is
// lost once the ring is full. A ring of 25 slots therefore keeps 24 lines. Nothing is drawn here.
void store_line(Screen& screen, uint8_t attr, std::string_view text) {
  BackscrollState& b = ring(screen);
  if (!b.reserved || b.slot_count == 0) return;
  write_slot(screen, b.head, attr, text);
  b.head = next_slot(screen.state.backscroll, b.head);
  write_marker(screen, b.head);
}

// Positions for the whole display area but draws just the view's rows, which leaves the newest
// lines to the rows below the separator.
void view_end(Screen& screen) {
  position_at_end(screen);
  draw_lines(screen, view_rows(screen.platform));
}

void view_start(Screen& screen) {
  position_at_start(screen);
  draw_lines(screen, view_rows(screen.platform));
}

void line_back(Screen& screen) {
  if (!ring(screen).reserved) return;
  if (screen.state.view_mode == ViewMode::backscroll) scroll(screen, 1, scroll_back_one);
  else open_view(screen);
}

void line_forward(Screen& screen) {
  if (!ring(screen).reserved) return;
  if (screen.state.view_mode == ViewMode::backscroll) scroll(screen, 1, scroll_forward_one);
  else open_view(screen);
}

void page_back(Screen& screen) {
  if (!ring(screen).reserved) return;
  if (screen.state.view_mode == ViewMode::backscroll) scroll(screen, PAGE, scroll_back_one);
  else open_view(screen);
  reset_mouse_input(screen);
}

void page_forward(Screen& screen) {
  if (!ring(screen).reserved) return;
  if (screen.state.view_mode == ViewMode::backscroll) scroll(screen, PAGE, scroll_forward_one);
  else open_view(screen);
  reset_mouse_input(screen);
}

void redraw_display_area(Screen& screen) {
  if (!ring(screen).reserved) return;
  position_at_end(screen);
  draw_lines(screen, area_rows(screen.platform));
}

void redraw_live_rows(Screen& screen) {
  if (!ring(screen).reserved) return;
  Platform& p = screen.platform;
  // Works on a slot number of its own, so the place of an open view is untouched.
  draw_slots_on(screen, separator_row(p) + 1, area_rows(p), move_back(screen, ring(screen).head, LIVE_ROWS));
}

namespace {

// The view from its top line down, with its separator and mark.
void draw_view(Screen& screen) {
  BackscrollState& b = ring(screen);
  b.view_next = b.view_top;
  draw_lines(screen, view_rows(screen.platform));
  draw_separator(screen);
  draw_behind_mark(screen);
}

}  // namespace

void redraw_backscroll_view(Screen& screen) {
  if (!ring(screen).reserved) return;
  draw_view(screen);
  redraw_live_rows(screen);
}

void leave_view(Screen& screen) {
  redraw_display_area(screen);
  set_normal(screen.platform);
  screen.state.view_mode = ViewMode::none;
  screen.state.behind = {};  // the user sees the display area again
}

// Steps back before it compares, so the start slot is not tested and repeating a search from a
// found line goes on to the next match. From slot 3 of 100 the order is 2, 1, 0, 99 and on down to
// 4. No match and Escape both return false and leave found_line alone.
bool search_backscroll(Screen& screen, std::string_view text) {
  BackscrollState& b = ring(screen);
  Platform& p = screen.platform;
  if (!b.reserved) return false;
  open_status_box(screen, SEARCHING);
  const int start = screen.state.view_mode == ViewMode::backscroll ? b.view_top : b.head;
  int cursor = start;
  bool found = false;
  // The keyboard is looked at once at the start and then once every SEARCH_LOOK_MS of work:
  // a look is a system call, dearer than the comparisons of many slots.
  int64_t looked = INT64_MIN;
  for (;;) {
    const int64_t now = now_ms(p);
    // INT64_MIN is tested by itself first, as subtracting it from `now` would overflow.
    if (looked == INT64_MIN || now - looked >= SEARCH_LOOK_MS) {
      looked = now;
      KeyCode key = 0;
      if (poll_key(p, key) && key == 27) break;  // other keys taken here are dropped
    }
    cursor = prev_slot(screen.state.backscroll, cursor);
    if (cursor == start) break;
    if (contains_text(trim_blank_ends(slot_text(screen.state.backscroll, cursor)), text)) {
      b.found_line = cursor;
      found = true;
      break;
    }
  }
  close_status_box(screen);
  flush_typeahead(screen);
  return found;
}

void show_found_line(Screen& screen) {
  BackscrollState& b = ring(screen);
  b.view_top = b.found_line;
  screen.state.view_mode = ViewMode::backscroll;
  draw_view(screen);
}

BackscrollText view_top_line(Screen& screen) {
  BackscrollText out;
  if (!ring(screen).reserved) return out;
  // With no view open view_top may be out of date, since store_line moves `head` without it.
  if (screen.state.view_mode != ViewMode::backscroll) position_at_end(screen);
  out.assign(without_padding(slot_text(screen.state.backscroll, ring(screen).view_top)));
  return out;
}

bool has_stored_lines(Screen& screen) {
  BackscrollState& b = ring(screen);
  if (!b.reserved) return false;
  // The walk begins just past `head`. With 25 slots and three lines in 0 to 2, head is 3: slots 4
  // to 24 are blank and read_pos stops at 0. A ring nothing was stored in has no marker yet and
  // gives false after one round.
  b.read_pos = b.head;
  for (;;) {
    b.read_pos = next_slot(screen.state.backscroll, b.read_pos);
    if (!without_padding(slot_text(screen.state.backscroll, b.read_pos)).empty()) return true;
    if (b.read_pos == b.head) return false;
  }
}

// Needs has_stored_lines first to set read_pos. Blank lines among the stored ones come out as
// empty text, so the return value, not the text, tells the end; on false `line` is unchanged.
bool next_stored_line(Screen& screen, BackscrollText& line) {
  BackscrollState& b = ring(screen);
  if (!b.reserved || b.read_pos == b.head) return false;
  line.assign(without_padding(slot_text(screen.state.backscroll, b.read_pos)));
  b.read_pos = next_slot(screen.state.backscroll, b.read_pos);
  return true;
}

// The order counts: "a|b[1]" passes, "[1]a|b" does not.
bool is_command_text(std::string_view text) {
  const size_t bar = find_char(text, '|');
  if (bar == std::string_view::npos) return false;
  const size_t open = find_char(text, '[', bar + 1);
  return open != std::string_view::npos && find_char(text, ']', open + 1) != std::string_view::npos;
}

bool is_command_response(std::string_view text) {
  const size_t bar = find_char(text, '|');
  if (bar == std::string_view::npos) return false;
  // A first bar right after ")" is enough without brackets: "(a)|b" is a response but not a
  // command text. A bar at the very start has no byte before it, hence the test on `bar`.
  if (bar > 0 && text[bar - 1] == ')') {
    // The byte before may be the trail byte of a double-byte character: find the character.
    if (char_at(text, last_char_start(text.substr(0, bar))) == ')') return true;
  }
  return is_command_text(text);
}

}  // namespace chat3
