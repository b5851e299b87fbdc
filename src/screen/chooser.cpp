// The pop-up list chooser: building, drawing, paging, keys, the idle limit, option strings.
#include "screen/chooser.h"

#include <algorithm>
#include <string>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "screen/labels.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr std::string_view CANCELLING = "キャンセルします"_sjis;
constexpr std::string_view WIDE_SPACE = "　"_sjis;
constexpr int MAX_ITEMS = 80;
constexpr int PAGE_ROWS = 20;
constexpr int MAX_WIDTH = 78;
constexpr int AUTO_ASSIGN_FUNCTION = 42;

ChooserState& chooser(RunState& rs) { return rs.screen.chooser; }
const ChooserState& chooser(const RunState& rs) { return rs.screen.chooser; }

int page_count(const ChooserState& c) { return (c.item_count - 1) / PAGE_ROWS + 1; }
bool paged(const ChooserState& c) { return c.item_count > PAGE_ROWS; }

void fit_frame(ChooserState& c) {
  c.visible_rows = std::min(c.item_count, PAGE_ROWS);
  c.top_row = std::max(1, std::min(22 - c.visible_rows, c.top_row));
  c.left_col = std::max(1, std::min(79 - std::min(c.width, MAX_WIDTH), c.left_col));
}

void draw_row(RunState& rs, int row, bool highlighted) {
  ChooserState& c = chooser(rs);
  if (row < 1 || row > c.visible_rows) return;
  Platform& p = rs.platform;
  const int width = std::min(c.width, MAX_WIDTH);
  const int index = c.page_start + row;
  const std::string_view item = index <= c.item_count ? c.items[index - 1].view() : std::string_view{};
  const Text<256> shown = fit_line(item, width).piece;  // never wider than the frame
  at(p, c.top_row + row, c.left_col + 1);
  set_attribute(p, highlighted ? CHOOSER_CURSOR_ATTR : NORMAL_ATTR);
  put_text(p, shown.view());
  put_spaces(p, width - static_cast<int>(shown.size()));
  set_normal(p);
}

void draw_items(RunState& rs) {
  const ChooserState& c = chooser(rs);
  for (int row = 1; row <= c.visible_rows; ++row) draw_row(rs, row, row == c.page_cursor);
}

std::string page_title(const ChooserState& c) {
  std::string title(c.title.view());
  if (paged(c))
    title += std::string(WIDE_SPACE) + std::to_string(c.page_start / PAGE_ROWS + 1) + "/" +
             std::to_string(page_count(c));
  return title;
}

void draw_chooser(RunState& rs) {
  const ChooserState& c = chooser(rs);
  const int width = std::min(c.width, MAX_WIDTH);
  draw_list_frame(rs, c.top_row, c.left_col, c.visible_rows + 2, width + 2, page_title(c));
  draw_items(rs);
}

void point_pointer_at_cursor(RunState& rs) {
  const ChooserState& c = chooser(rs);
  if (!rs.screen.pointer.mouse_in_use || c.page_cursor == 0) return;
  mouse_move_to(rs.platform, c.left_col * 8 + 4, (c.top_row + c.page_cursor - 1) * 8 + 4);
}

void move_cursor(RunState& rs, int row) {
  ChooserState& c = chooser(rs);
  if (row == c.page_cursor) return;
  draw_row(rs, c.page_cursor, false);
  c.page_cursor = row;
  draw_row(rs, c.page_cursor, true);
}

// Shows page `page` (0-based) with the cursor on `row`.
void show_page(RunState& rs, int page, int row) {
  ChooserState& c = chooser(rs);
  const int pages = page_count(c);
  page = ((page % pages) + pages) % pages;
  c.page_start = page * PAGE_ROWS;
  c.page_cursor = row;
  draw_chooser(rs);
}

int current_page(const ChooserState& c) { return c.page_start / PAGE_ROWS; }

// A key the chooser does not handle itself and the key table left alone.
void unbound_key(RunState& rs, KeyCode k) {
  ChooserState& c = chooser(rs);
  if (k >= '1' && k <= '9') {
    if (paged(c)) show_page(rs, std::min(k - '1', page_count(c) - 1), c.page_cursor);
    return;
  }
  if (k == '0') {
    if (paged(c)) show_page(rs, 0, 1);
    else move_cursor(rs, 1);
    return;
  }
  if (!c.lettered) return;
  if (k >= 1 && k <= 26 && ctrl_down(rs.platform)) k = static_cast<KeyCode>('A' + k - 1);
  if (k == '[') return chooser_previous_page(rs);
  if (k == ']') return chooser_next_page(rs);
  if (k >= 'a' && k <= 'z') k = static_cast<KeyCode>(k - 'a' + 'A');
  if (k < 'A' || k > 'T') return;
  const int row = k - 'A' + 1;
  if (row > c.visible_rows || c.page_start + row > c.item_count) return;
  move_cursor(rs, row);
  c.outcome = ChooserOutcome::chosen;
}

void handle_key(RunState& rs, KeyCode k) {
  ChooserState& c = chooser(rs);
  const bool shift = shift_down(rs.platform);
  switch (k) {
    case 30:
      if (shift) move_cursor(rs, 1);
      else chooser_cursor_up(rs);
      return;
    case 31:
      if (shift) move_cursor(rs, c.visible_rows);
      else chooser_cursor_down(rs);
      return;
    case 29:
      if (!paged(c)) return;
      if (shift) show_page(rs, 0, 1);
      else chooser_previous_page(rs);
      return;
    case 28:
      chooser_next_page(rs);
      return;
    case 13:
      chooser_choose(rs);
      return;
    case 27:
      chooser_cancel(rs);
      return;
    case 10:
      if (ctrl_down(rs.platform)) {
        chooser_choose(rs);
        return;
      }
      break;
  }
  rs.current_key = k;
  if (rs.hooks.dispatch_key) rs.hooks.dispatch_key(rs);
  if (rs.current_key != 0) unbound_key(rs, rs.current_key);
}

}  // namespace

void begin_chooser(RunState& rs, std::string_view title, int row, int col) {
  ChooserState& c = chooser(rs);
  c.title.assign(leading_chars(title, MAX_WIDTH));
  c.top_row = row;
  c.left_col = col;
  c.item_count = 0;
  c.visible_rows = 0;
  c.page_start = 0;
  c.page_cursor = 0;
  c.width = static_cast<int>(c.title.size());
  c.lettered = rs.env.letter_keys == 1;
  c.outcome = ChooserOutcome::none;
}

void add_item(RunState& rs, std::string_view text) {
  ChooserState& c = chooser(rs);
  if (c.item_count >= MAX_ITEMS) return;
  Text<80>& item = c.items[c.item_count];
  item.clear();
  if (c.lettered) {
    item.append_char(static_cast<KeyCode>('A' + c.item_count % PAGE_ROWS));
    item.append_char(' ');
  }
  item.append(leading_chars(text, MAX_WIDTH));
  ++c.item_count;
  c.width = std::max(c.width, static_cast<int>(item.size()));
  fit_frame(c);
}

bool open_chooser(RunState& rs, int initial) {
  ChooserState& c = chooser(rs);
  Platform& p = rs.platform;
  if (c.item_count == 0) return false;
  // 0: no item under the cursor until the user moves it.
  initial = std::clamp(initial, 0, c.item_count);
  if (paged(c)) {
    // Room for the page number in the frame's top edge.
    while (page_title(c).size() > MAX_WIDTH && !c.title.empty())
      c.title.length = static_cast<uint16_t>(leading_chars(c.title.view(), c.title.size() - 1).size());
    c.width = std::max(c.width, static_cast<int>(page_title(c).size()));
    fit_frame(c);
  }
  c.page_start = initial > 0 ? (initial - 1) / PAGE_ROWS * PAGE_ROWS : 0;
  c.page_cursor = initial - c.page_start;

  hide_cursor(p);
  fep_off_if_enabled(rs);
  remember_mouse_cell(rs);
  restore_rows(rs);
  save_rows(rs, c.top_row, c.visible_rows + 2);
  draw_chooser(rs);

  c.last_key_time = static_cast<int32_t>(seconds_now(rs));
  c.previous_mode = rs.keyboard_mode;
  rs.keyboard_mode = KeyboardMode::chooser;
  flush_input(rs);
  c.outcome = ChooserOutcome::none;
  point_pointer_at_cursor(rs);
  return true;
}

void chooser_pass(RunState& rs) {
  ChooserState& c = chooser(rs);
  Platform& p = rs.platform;
  mouse_poll(rs);
  bool acted = c.outcome != ChooserOutcome::none;
  KeyCode k = 0;
  if (!acted && poll_key(p, k)) {
    c.last_key_time = static_cast<int32_t>(seconds_now(rs));
    handle_key(rs, k);
    acted = true;
  }
  if (c.outcome != ChooserOutcome::none) return;
  // Held Ctrl keeps it open; the Ctrl of the last key alone must not, or it never closes.
  if (ctrl_key_held(p)) {
    c.last_key_time = static_cast<int32_t>(seconds_now(rs));
  } else if (seconds_since(rs, c.last_key_time) > CHOOSER_IDLE_SECONDS) {
    message_box(rs, CANCELLING);
    c.outcome = ChooserOutcome::cancelled;
    return;
  }
  if (acted) return;
  // Shift: a Shift-modified key is announced before it arrives. Wakes for input, and once a
  // second for the idle limit and the clock.
  serve_and_wait(rs, {.shift = true, .clock = true, .breaks = true}, Deadline::after(1000));
}

bool close_chooser(RunState& rs) {
  ChooserState& c = chooser(rs);
  Platform& p = rs.platform;
  draw_row(rs, c.page_cursor, false);
  flush_input(rs);
  rs.keyboard_mode = c.previous_mode;
  restore_rows(rs);
  restore_mouse_cell(rs);
  fep_on_if_enabled(rs);
  show_cursor(p);
  rs.current_key = 0;
  return c.outcome == ChooserOutcome::chosen;
}

bool run_chooser(RunState& rs, int initial) {
  if (!open_chooser(rs, initial)) return false;
  while (chooser(rs).outcome == ChooserOutcome::none) chooser_pass(rs);
  return close_chooser(rs);
}

int chosen_index(const RunState& rs) {
  const ChooserState& c = chooser(rs);
  return c.outcome == ChooserOutcome::chosen ? c.page_start + c.page_cursor : 0;
}

std::string_view chosen_text(const RunState& rs) {
  const ChooserState& c = chooser(rs);
  const int i = chosen_index(rs);
  if (i == 0) return {};
  std::string_view text = c.items[i - 1].view();
  if (c.lettered) text.remove_prefix(std::min<size_t>(2, text.size()));
  return text;
}

int choose_option(RunState& rs, std::string_view options, std::string_view title, int row, int col,
                  int initial) {
  begin_chooser(rs, title, row, col);
  std::string_view rest = trim_blanks(options);
  while (!rest.empty()) {
    size_t i = 0;
    std::string word;
    while (i < rest.size() && rest[i] != ' ') {
      const KeyCode ch = char_at(rest, i);
      if (ch == '_') word += ' ';
      else word.append(rest.substr(i, code_size(ch)));
      i += code_size(ch);
    }
    if (!word.empty()) add_item(rs, word);
    rest.remove_prefix(i);
    while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  }
  if (chooser(rs).item_count == 0) return 0;
  return run_chooser(rs, initial) ? chosen_index(rs) : 0;
}

int function_label(const RunState& rs, int function) {
  if (function <= 0) return 0;
  for (int slot = 1; slot <= 20; ++slot)
    if (rs.keys.key_table[slot] == function) return slot;
  return 0;
}

std::pair<int, int> popup_position(const RunState& rs, int function) {
  const int i = function_label(rs, function);
  return {LABEL_ROW, i != 0 ? label_column(i) : 70};
}

void show_auto_assign_label(RunState& rs) {
  const int n = function_label(rs, AUTO_ASSIGN_FUNCTION);
  if (rs.env.auto_assign == 1) mark_label(rs, n);
  else unmark_label(rs, n);
}

void chooser_next_page(RunState& rs) {
  const ChooserState& c = chooser(rs);
  if (paged(c)) show_page(rs, current_page(c) + 1, c.page_cursor);
}

void chooser_previous_page(RunState& rs) {
  const ChooserState& c = chooser(rs);
  if (paged(c)) show_page(rs, current_page(c) - 1, c.page_cursor);
}

void chooser_cursor_up(RunState& rs) {
  const ChooserState& c = chooser(rs);
  if (c.page_cursor > 1) move_cursor(rs, c.page_cursor - 1);
  else if (paged(c)) show_page(rs, current_page(c) - 1, c.visible_rows);
  else move_cursor(rs, c.visible_rows);
}

void chooser_cursor_down(RunState& rs) {
  const ChooserState& c = chooser(rs);
  if (c.page_cursor < c.visible_rows) move_cursor(rs, c.page_cursor + 1);
  else if (paged(c)) show_page(rs, current_page(c) + 1, 1);
  else move_cursor(rs, 1);
}

void chooser_choose(RunState& rs) {
  ChooserState& c = chooser(rs);
  if (c.page_cursor == 0) {
    bell(rs.platform);
    return;
  }
  if (c.page_start + c.page_cursor <= c.item_count) c.outcome = ChooserOutcome::chosen;
}

void chooser_cancel(RunState& rs) { chooser(rs).outcome = ChooserOutcome::cancelled; }

void chooser_point_row(RunState& rs, int screen_row) {
  const ChooserState& c = chooser(rs);
  if (c.visible_rows == 0) return;
  move_cursor(rs, std::clamp(screen_row - c.top_row, 1, c.visible_rows));
}

}  // namespace chat3
