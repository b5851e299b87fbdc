#include "screen/backscroll.h"

#include <algorithm>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr size_t MAX_BACKSCROLL_BLOCK = 65520;
constexpr uint8_t MARKER_DOT = 0xA5;  // half-width katakana middle dot
constexpr uint8_t HORIZONTAL_LINE = 0x06;  // line-drawing glyph of the text screen
constexpr int SEPARATOR_ROW = 15;
constexpr std::string_view SEARCHING = "検索中"_sjis;
constexpr std::string_view NO_MEMORY = "メモリ不足で起動できません。"_sjis;
constexpr int SHIFT_SCROLL_MS = 30;  // pace of the continuous scroll while Shift is held

BackscrollState& ring(RunState& rs) { return rs.screen.backscroll; }

uint8_t* slot_ptr(RunState& rs, int slot) { return ring(rs).block.data() + static_cast<size_t>(slot) * SLOT_BYTES; }

void write_slot(RunState& rs, int slot, uint8_t attr, std::string_view text) {
  uint8_t* s = slot_ptr(rs, slot);
  s[0] = attr;
  s[1] = 0;
  const size_t n = std::min<size_t>(text.size(), LINE_TEXT);
  std::copy(text.begin(), text.begin() + static_cast<long>(n), s + 2);
  std::fill(s + 2 + n, s + SLOT_BYTES, static_cast<uint8_t>(' '));
}

uint8_t marker_attr(RunState& rs) { return colour_attr(rs, CYAN); }

void write_marker(RunState& rs, int slot) {
  std::string dots(LINE_TEXT, static_cast<char>(MARKER_DOT));
  write_slot(rs, slot, marker_attr(rs), dots);
}

void show_slot(RunState& rs, int slot) {
  Platform& p = rs.platform;
  set_attribute(p, slot_attr(rs, slot));
  put_text(p, slot_text(rs, slot));
  set_normal(p);
}

// A slot's text without the blanks that pad it to 80 bytes.
std::string_view without_padding(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

int move_back(const RunState& rs, int slot, int n) {
  const int count = rs.screen.backscroll.slot_count;
  return ((slot - n) % count + count) % count;
}

void position_at_end(RunState& rs) {
  BackscrollState& b = ring(rs);
  b.view_top = move_back(rs, b.head, AREA_ROWS);
  b.view_next = b.view_top;
}

void position_at_start(RunState& rs) {
  BackscrollState& b = ring(rs);
  b.view_top = b.view_next = b.head;
}

void draw_lines(RunState& rs, int n) {
  BackscrollState& b = ring(rs);
  Platform& p = rs.platform;
  at(p, 1, 1);
  for (int i = 0; i < n; ++i) {
    show_slot(rs, b.view_next);
    at(p, i + 2, 1);
    b.view_next = next_slot(rs, b.view_next);
  }
}

void draw_separator(RunState& rs) {
  Platform& p = rs.platform;
  at(p, SEPARATOR_ROW, 1);
  set_attribute(p, colour_attr(rs, YELLOW));
  put_text(p, std::string(SCREEN_COLS, static_cast<char>(HORIZONTAL_LINE)));
  set_normal(p);
}

void open_view(RunState& rs) {
  view_end(rs);
  draw_separator(rs);
  rs.view_mode = ViewMode::backscroll;
}

void scroll_back_one(RunState& rs) {
  BackscrollState& b = ring(rs);
  Platform& p = rs.platform;
  scroll_down(p, 1, VIEW_ROWS);
  b.view_top = prev_slot(rs, b.view_top);
  b.view_next = prev_slot(rs, b.view_next);
  at(p, 1, 1);
  show_slot(rs, b.view_top);
  flush_typeahead(rs);
}

void scroll_forward_one(RunState& rs) {
  BackscrollState& b = ring(rs);
  Platform& p = rs.platform;
  scroll_up(p, 1, VIEW_ROWS);
  at(p, VIEW_ROWS, 1);
  show_slot(rs, b.view_next);
  b.view_top = next_slot(rs, b.view_top);
  b.view_next = next_slot(rs, b.view_next);
  flush_typeahead(rs);
}

// n steps, then on while Shift is held, taking one received character per step.
void scroll(RunState& rs, int n, void (*step)(RunState&)) {
  for (int i = 0; i < n; ++i) step(rs);
  Platform& p = rs.platform;
  while (shift_key_held(p)) {
    step(rs);
    // The wait shows the step and lets the Shift state change.
    serve_and_wait(rs, {.line = LineService::take_and_wait}, Deadline::after(SHIFT_SCROLL_MS));
  }
}

}  // namespace

std::string_view slot_text(const RunState& rs, int slot) {
  const auto& b = rs.screen.backscroll;
  return {reinterpret_cast<const char*>(b.block.data()) + static_cast<size_t>(slot) * SLOT_BYTES + 2, LINE_TEXT};
}

uint8_t slot_attr(const RunState& rs, int slot) {
  return rs.screen.backscroll.block[static_cast<size_t>(slot) * SLOT_BYTES];
}

int next_slot(const RunState& rs, int slot) { return slot + 1 == rs.screen.backscroll.slot_count ? 0 : slot + 1; }

int prev_slot(const RunState& rs, int slot) { return slot == 0 ? rs.screen.backscroll.slot_count - 1 : slot - 1; }

void reserve_backscroll(RunState& rs) {
  BackscrollState& b = ring(rs);
  Platform& p = rs.platform;
  if (b.reserved) return;
  const size_t want = static_cast<size_t>(std::max<int>(rs.env.backlog_lines, MIN_SLOTS)) * SLOT_BYTES;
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
  for (int s = 0; s < b.slot_count; ++s) write_slot(rs, s, NORMAL_ATTR, "");
  b.head = 0;
  b.found_line = 0;
  b.view_top = b.view_next = b.read_pos = 0;
}

void release_backscroll(RunState& rs) {
  BackscrollState& b = ring(rs);
  if (!b.reserved) return;
  release_block(rs.platform, b.block);
  b.reserved = false;
  b.slot_count = 0;
}

void show_backscroll_size(RunState& rs) {
  Platform& p = rs.platform;
  at(p, AREA_ROWS, 1);
  put_text(p, "backscroll = ");
  put_number(p, ring(rs).slot_count);
}

void store_line(RunState& rs, uint8_t attr, std::string_view text) {
  BackscrollState& b = ring(rs);
  if (!b.reserved || b.slot_count == 0) return;
  write_slot(rs, b.head, attr, text);
  b.head = next_slot(rs, b.head);
  write_marker(rs, b.head);
}

void view_end(RunState& rs) {
  position_at_end(rs);
  draw_lines(rs, VIEW_ROWS);
}

void view_start(RunState& rs) {
  position_at_start(rs);
  draw_lines(rs, VIEW_ROWS);
}

void line_back(RunState& rs) {
  if (!ring(rs).reserved) return;
  if (rs.view_mode == ViewMode::backscroll) scroll(rs, 1, scroll_back_one);
  else open_view(rs);
}

void line_forward(RunState& rs) {
  if (!ring(rs).reserved) return;
  if (rs.view_mode == ViewMode::backscroll) scroll(rs, 1, scroll_forward_one);
  else open_view(rs);
}

void page_back(RunState& rs) {
  if (!ring(rs).reserved) return;
  if (rs.view_mode == ViewMode::backscroll) scroll(rs, PAGE, scroll_back_one);
  else open_view(rs);
  reset_mouse_input(rs);
}

void page_forward(RunState& rs) {
  if (!ring(rs).reserved) return;
  if (rs.view_mode == ViewMode::backscroll) scroll(rs, PAGE, scroll_forward_one);
  else open_view(rs);
  reset_mouse_input(rs);
}

void leave_view(RunState& rs) {
  if (ring(rs).reserved) {
    position_at_end(rs);
    draw_lines(rs, AREA_ROWS);
  }
  set_normal(rs.platform);
  rs.view_mode = ViewMode::none;
}

bool search_backscroll(RunState& rs, std::string_view text) {
  BackscrollState& b = ring(rs);
  Platform& p = rs.platform;
  if (!b.reserved) return false;
  open_status_box(rs, SEARCHING);
  const int start = rs.view_mode == ViewMode::backscroll ? b.view_top : b.head;
  int cursor = start;
  bool found = false;
  for (;;) {
    KeyCode key = 0;
    if (poll_key(p, key) && key == 27) break;  // other keys taken here are dropped
    cursor = prev_slot(rs, cursor);
    if (cursor == start) break;
    if (contains_text(trim_blank_ends(slot_text(rs, cursor)), text)) {
      b.found_line = cursor;
      found = true;
      break;
    }
  }
  close_status_box(rs);
  flush_typeahead(rs);
  return found;
}

void show_found_line(RunState& rs) {
  BackscrollState& b = ring(rs);
  b.view_top = b.view_next = b.found_line;
  draw_lines(rs, VIEW_ROWS);
  draw_separator(rs);
  rs.view_mode = ViewMode::backscroll;
}

BackscrollText view_top_line(RunState& rs) {
  BackscrollText out;
  if (!ring(rs).reserved) return out;
  if (rs.view_mode != ViewMode::backscroll) position_at_end(rs);
  out.assign(without_padding(slot_text(rs, ring(rs).view_top)));
  return out;
}

bool has_stored_lines(RunState& rs) {
  BackscrollState& b = ring(rs);
  if (!b.reserved) return false;
  b.read_pos = b.head;
  for (;;) {
    b.read_pos = next_slot(rs, b.read_pos);
    if (!without_padding(slot_text(rs, b.read_pos)).empty()) return true;
    if (b.read_pos == b.head) return false;
  }
}

bool next_stored_line(RunState& rs, BackscrollText& line) {
  BackscrollState& b = ring(rs);
  if (!b.reserved || b.read_pos == b.head) return false;
  line.assign(without_padding(slot_text(rs, b.read_pos)));
  b.read_pos = next_slot(rs, b.read_pos);
  return true;
}

bool is_command_text(std::string_view text) {
  const size_t bar = find_char(text, '|');
  if (bar == std::string_view::npos) return false;
  const size_t open = find_char(text, '[', bar + 1);
  return open != std::string_view::npos && find_char(text, ']', open + 1) != std::string_view::npos;
}

bool is_command_response(std::string_view text) {
  const size_t bar = find_char(text, '|');
  if (bar == std::string_view::npos) return false;
  if (bar > 0 && text[bar - 1] == ')') {
    // The byte before may be the trail byte of a double-byte character: find the character.
    if (char_at(text, last_char_start(text.substr(0, bar))) == ')') return true;
  }
  return is_command_text(text);
}

}  // namespace chat3
