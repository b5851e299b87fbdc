// The pop-up list chooser: building, drawing, paging, keys, the idle limit, option strings.
#include "screen/chooser.h"

#include <algorithm>
#include <string>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "screen/geometry.h"
#include "screen/labels.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "screen/screen.h"

namespace chat3 {
namespace {

// Runs a framed, paged list on the text screen and reports which item the user took. A caller
// starts with begin_chooser, adds items, then either calls run_chooser or drives open_chooser,
// chooser_pass and close_chooser itself. Keys act on one shared ChooserState, and a choice or a
// cancel merely sets its outcome, which the pass loop sees and ends on. An item's 1-based number
// is page_start plus page_cursor, where page_cursor 0 means that no row is highlighted. The
// outcome and the items outlast closing, so the result is read afterwards.
constexpr std::string_view CANCELLING = "キャンセルします"_sjis;
constexpr std::string_view WIDE_SPACE = "　"_sjis;
constexpr int MAX_ITEMS = 80;
constexpr int LETTERED_PAGE_ROWS = 20;  // one letter, A to T, for each item of a page
// Columns between the side edges; the edges bring the frame to 80.
constexpr int MAX_WIDTH = 78;
constexpr int AUTO_ASSIGN_FUNCTION = 42;

ChooserState& chooser(Screen& screen) { return screen.state.chooser; }

// Rounds up: 40 items at 20 a page give 39 / 20 + 1 = 2, and 41 give 3.
int page_count(const ChooserState& c) { return (c.item_count - 1) / c.page_rows + 1; }
bool paged(const ChooserState& c) { return c.item_count > c.page_rows; }

// Runs after each added item, as the grown list may no longer fit at the requested place. The
// frame takes visible_rows + 2 rows: with bottom_row 25 and 20 visible rows, top_row is at most 4
// and the bottom edge lands on row 25.
void fit_frame(ChooserState& c) {
  c.visible_rows = std::min(c.item_count, c.page_rows);
  c.top_row = std::max(1, std::min(c.bottom_row - 1 - c.visible_rows, c.top_row));
  c.left_col = std::max(1, std::min(79 - std::min(c.width, MAX_WIDTH), c.left_col));
}

// Rows outside the page are ignored, so callers may pass page_cursor 0. A row past the last item
// is drawn blank, which wipes what a fuller page left there.
void draw_row(Screen& screen, int row, bool highlighted) {
  ChooserState& c = chooser(screen);
  if (row < 1 || row > c.visible_rows) return;
  Platform& p = screen.platform;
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

void draw_items(Screen& screen) {
  const ChooserState& c = chooser(screen);
  for (int row = 1; row <= c.visible_rows; ++row) draw_row(screen, row, row == c.page_cursor);
}

std::string page_title(const ChooserState& c) {
  std::string title(c.title.view());
  if (paged(c))
    title += std::string(WIDE_SPACE) + std::to_string(c.page_start / c.page_rows + 1) + "/" +
             std::to_string(page_count(c));
  return title;
}

void draw_chooser(Screen& screen) {
  const ChooserState& c = chooser(screen);
  const int width = std::min(c.width, MAX_WIDTH);
  draw_list_frame(screen, c.top_row, c.left_col, c.visible_rows + 2, width + 2, page_title(c));
  draw_items(screen);
}

// Mouse positions count 8 units to a cell, and 4 more hits the middle. With left_col 10 the text
// starts in column 11, so x is 84; top_row 5 and cursor row 3 mean screen row 8, so y is 7 * 8 + 4
// = 60.
void point_pointer_at_cursor(Screen& screen) {
  const ChooserState& c = chooser(screen);
  if (!screen.state.pointer.mouse_in_use || c.page_cursor == 0) return;
  mouse_move_to(screen.platform, c.left_col * 8 + 4, (c.top_row + c.page_cursor - 1) * 8 + 4);
}

void move_cursor(Screen& screen, int row) {
  ChooserState& c = chooser(screen);
  if (row == c.page_cursor) return;
  draw_row(screen, c.page_cursor, false);
  c.page_cursor = row;
  draw_row(screen, c.page_cursor, true);
}

// Shows page `page` (0-based) with the cursor on `row`.
void show_page(Screen& screen, int page, int row) {
  ChooserState& c = chooser(screen);
  const int pages = page_count(c);
  // Wraps at both ends. In C++ the remainder keeps the sign, hence the added page count: with 3
  // pages, -1 becomes 2, the last page, and 3 becomes 0.
  page = ((page % pages) + pages) % pages;
  c.page_start = page * c.page_rows;
  c.page_cursor = row;
  draw_chooser(screen);
}

int current_page(const ChooserState& c) { return c.page_start / c.page_rows; }

// A key the chooser does not handle itself and the key table left alone.
void unbound_key(Screen& screen, KeyCode k) {
  ChooserState& c = chooser(screen);
  if (k >= '1' && k <= '9') {
    // A digit past the last page stops there: 9 with 3 pages gives min(8, 2) = 2.
    if (paged(c)) show_page(screen, std::min(k - '1', page_count(c) - 1), c.page_cursor);
    return;
  }
  if (k == '0') {
    if (paged(c)) show_page(screen, 0, 1);
    else move_cursor(screen, 1);
    return;
  }
  if (!c.lettered) return;
  // Needs Ctrl held, because Backspace and Tab also send 8 and 9 and would otherwise choose H and
  // I.
  if (k >= 1 && k <= 26 && ctrl_down(screen.platform)) k = static_cast<KeyCode>('A' + k - 1);
  if (k == '[') return chooser_previous_page(screen);
  if (k == ']') return chooser_next_page(screen);
  if (k >= 'a' && k <= 'z') k = static_cast<KeyCode>(k - 'a' + 'A');
  if (k < 'A' || k > 'T') return;
  const int row = k - 'A' + 1;
  // The first test covers a list shorter than a page, the second a last page whose lower rows are
  // blank.
  if (row > c.visible_rows || c.page_start + row > c.item_count) return;
  move_cursor(screen, row);
  c.outcome = ChooserOutcome::chosen;
}

void handle_key(Screen& screen, KeyCode k) {
  ChooserState& c = chooser(screen);
  const bool shift = shift_down(screen.platform);
  switch (k) {
    case 30:
      if (shift) move_cursor(screen, 1);
      else chooser_cursor_up(screen);
      return;
    case 31:
      if (shift) move_cursor(screen, c.visible_rows);
      else chooser_cursor_down(screen);
      return;
    case 29:
      if (!paged(c)) return;
      if (shift) show_page(screen, 0, 1);
      else chooser_previous_page(screen);
      return;
    case 28:
      chooser_next_page(screen);
      return;
    case 13:
      chooser_choose(screen);
      return;
    case 27:
      chooser_cancel(screen);
      return;
    // Without Ctrl, code 10 goes on to the dispatch. In a lettered list Ctrl+J thus takes the item
    // under the cursor, not item J.
    case 10:
      if (ctrl_down(screen.platform)) {
        chooser_choose(screen);
        return;
      }
      break;
  }
  // The dispatch shares the key through current_key: 0 afterwards means it was used up, and a
  // changed value is what unbound_key receives.
  screen.state.current_key = k;
  if (const auto& h = screen.state.hooks; h.dispatch_key) h.dispatch_key(h.context);
  if (screen.state.current_key != 0) unbound_key(screen, screen.state.current_key);
}

}  // namespace

// Must come before add_item, which relies on page_rows, lettered and bottom_row being set.
void begin_chooser(Screen& screen, std::string_view title, int row, int col) {
  ChooserState& c = chooser(screen);
  const Platform& p = screen.platform;
  c.title.assign(leading_chars(title, MAX_WIDTH));
  c.top_row = row;
  c.bottom_row = input_row(p) + 1;
  c.left_col = col;
  c.item_count = 0;
  c.visible_rows = 0;
  c.page_start = 0;
  c.page_cursor = 0;
  c.width = static_cast<int>(c.title.size());
  // Fixed for the whole list, so that the prefix add_item writes and the one chosen_text strips
  // agree.
  c.lettered = screen.env.letter_keys == 1;
  // A taller area shows more items a page, from the frame's top edge on row 1 down to its
  // bottom edge on the input line's second row.
  c.page_rows = c.lettered ? LETTERED_PAGE_ROWS : std::min(MAX_ITEMS, c.bottom_row - 3);
  c.outcome = ChooserOutcome::none;
}

void add_item(Screen& screen, std::string_view text) {
  ChooserState& c = chooser(screen);
  if (c.item_count >= MAX_ITEMS) return;
  Text<80>& item = c.items[c.item_count];
  item.clear();
  if (c.lettered) {
    // Letters restart on each page: with 20 items already stored, 20 % 20 = 0 gives A again.
    item.append_char(static_cast<KeyCode>('A' + c.item_count % c.page_rows));
    item.append_char(' ');
  }
  item.append(leading_chars(text, MAX_WIDTH));
  ++c.item_count;
  c.width = std::max(c.width, static_cast<int>(item.size()));
  fit_frame(c);
}

// Returns before touching screen or keyboard when there are no items. After true, close_chooser
// must follow to undo the setup.
bool open_chooser(Screen& screen, int initial) {
  ChooserState& c = chooser(screen);
  Platform& p = screen.platform;
  if (c.item_count == 0) return false;
  // 0: no item under the cursor until the user moves it.
  initial = std::clamp(initial, 0, c.item_count);
  if (paged(c)) {
    // Room for the page number in the frame's top edge.
    while (page_title(c).size() > MAX_WIDTH && !c.title.empty())
      c.title.length = static_cast<uint16_t>(leading_chars(c.title.view(), c.title.size() - 1).size());
    // The page number may widen the frame, so its left edge is fitted again.
    c.width = std::max(c.width, static_cast<int>(page_title(c).size()));
    fit_frame(c);
  }
  // Item 25 at 20 a page gives 24 / 20 * 20 = 20, hence cursor row 5.
  c.page_start = initial > 0 ? (initial - 1) / c.page_rows * c.page_rows : 0;
  c.page_cursor = initial - c.page_start;

  hide_cursor(p);
  fep_off_if_enabled(screen);
  remember_mouse_cell(screen);
  restore_rows(screen);
  // Saved before drawing, or close_chooser would bring back the list itself. The count takes in
  // both frame edges.
  save_rows(screen, c.top_row, c.visible_rows + 2);
  draw_chooser(screen);

  c.last_key_time = static_cast<int32_t>(seconds_now(screen));
  c.previous_mode = screen.state.keyboard_mode;
  screen.state.keyboard_mode = KeyboardMode::chooser;
  flush_input(screen);
  // Cleared again so that reopening the same list does not end at once on its old outcome.
  c.outcome = ChooserOutcome::none;
  point_pointer_at_cursor(screen);
  return true;
}

// Takes at most one key. The mouse goes first, and if it settles the outcome the key stays unread.
void chooser_pass(Screen& screen) {
  ChooserState& c = chooser(screen);
  Platform& p = screen.platform;
  mouse_poll(screen);
  bool acted = c.outcome != ChooserOutcome::none;
  KeyCode k = 0;
  if (!acted && poll_key(p, k)) {
    c.last_key_time = static_cast<int32_t>(seconds_now(screen));
    handle_key(screen, k);
    acted = true;
  }
  if (c.outcome != ChooserOutcome::none) return;
  // Held Ctrl keeps it open; the Ctrl of the last key alone must not, or it never closes.
  if (ctrl_key_held(p)) {
    c.last_key_time = static_cast<int32_t>(seconds_now(screen));
  } else if (seconds_since(screen, c.last_key_time) > CHOOSER_IDLE_SECONDS) {
    message_box(screen, CANCELLING);
    c.outcome = ChooserOutcome::cancelled;
    return;
  }
  // After a key, returns without waiting so that the next typed key is taken at once.
  if (acted) return;
  // Shift: a Shift-modified key is announced before it arrives. Wakes for input, and once a
  // second for the idle limit and the clock.
  serve_and_wait(screen, {.shift = true, .clock = true, .breaks = true}, Deadline::after(1000));
}

bool close_chooser(Screen& screen) {
  ChooserState& c = chooser(screen);
  Platform& p = screen.platform;
  draw_row(screen, c.page_cursor, false);
  flush_input(screen);
  screen.state.keyboard_mode = c.previous_mode;
  restore_rows(screen);
  restore_mouse_cell(screen);
  fep_on_if_enabled(screen);
  show_cursor(p);
  // Keeps the key that ended the list from acting in the caller's loop.
  screen.state.current_key = 0;
  return c.outcome == ChooserOutcome::chosen;
}

bool run_chooser(Screen& screen, int initial) {
  if (!open_chooser(screen, initial)) return false;
  while (chooser(screen).outcome == ChooserOutcome::none) chooser_pass(screen);
  return close_chooser(screen);
}

int chosen_index(const ChooserState& c) {
  return c.outcome == ChooserOutcome::chosen ? c.page_start + c.page_cursor : 0;
}

// The view points into the stored items, so it holds only until add_item rewrites that slot.
std::string_view chosen_text(const ChooserState& c) {
  const int i = chosen_index(c);
  if (i == 0) return {};
  std::string_view text = c.items[i - 1].view();
  if (c.lettered) text.remove_prefix(std::min<size_t>(2, text.size()));
  return text;
}

int choose_option(Screen& screen, std::string_view options, std::string_view title, int row, int col,
                  int initial) {
  begin_chooser(screen, title, row, col);
  std::string_view rest = trim_blanks(options);
  while (!rest.empty()) {
    size_t i = 0;
    std::string word;
    while (i < rest.size() && rest[i] != ' ') {
      // Steps by whole characters, since the second byte of a Shift-JIS character can equal an
      // underscore.
      const KeyCode ch = char_at(rest, i);
      if (ch == '_') word += ' ';
      else word.append(rest.substr(i, code_size(ch)));
      i += code_size(ch);
    }
    if (!word.empty()) add_item(screen, word);
    rest.remove_prefix(i);
    while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  }
  if (chooser(screen).item_count == 0) return 0;
  return run_chooser(screen, initial) ? chosen_index(screen.state.chooser) : 0;
}

// Function 0 is refused first because it would match slots that hold 0. When several keys carry
// the function, the lowest slot wins.
int function_label(KeyTableView key_table, int function) {
  if (function <= 0) return 0;
  for (int slot = 1; slot <= 20; ++slot)
    if (static_cast<size_t>(slot) < key_table.size() && key_table[slot] == function) return slot;
  return 0;
}

std::pair<int, int> popup_position(const Platform& p, KeyTableView key_table, int function) {
  const int i = function_label(key_table, function);
  return {label_row(p), i != 0 ? label_column(i) : 70};
}

void show_auto_assign_label(Screen& screen, KeyTableView key_table) {
  const int n = function_label(key_table, AUTO_ASSIGN_FUNCTION);
  if (screen.env.auto_assign == 1) mark_label(screen, n);
  else unmark_label(screen, n);
}

// Keeps the cursor row, so on a short last page it can land on a blank row, which chooser_choose
// ignores.
void chooser_next_page(Screen& screen) {
  const ChooserState& c = chooser(screen);
  if (paged(c)) show_page(screen, current_page(c) + 1, c.page_cursor);
}

void chooser_previous_page(Screen& screen) {
  const ChooserState& c = chooser(screen);
  if (paged(c)) show_page(screen, current_page(c) - 1, c.page_cursor);
}

// With no cursor yet this acts as if from row 1, going to the last row of the previous page or of
// the only page.
void chooser_cursor_up(Screen& screen) {
  const ChooserState& c = chooser(screen);
  if (c.page_cursor > 1) move_cursor(screen, c.page_cursor - 1);
  else if (paged(c)) show_page(screen, current_page(c) - 1, c.visible_rows);
  else move_cursor(screen, c.visible_rows);
}

void chooser_cursor_down(Screen& screen) {
  const ChooserState& c = chooser(screen);
  if (c.page_cursor < c.visible_rows) move_cursor(screen, c.page_cursor + 1);
  else if (paged(c)) show_page(screen, current_page(c) + 1, 1);
  else move_cursor(screen, 1);
}

void chooser_choose(Screen& screen) {
  ChooserState& c = chooser(screen);
  if (c.page_cursor == 0) {
    bell(screen.platform);
    return;
  }
  if (c.page_start + c.page_cursor <= c.item_count) c.outcome = ChooserOutcome::chosen;
}

void chooser_cancel(Screen& screen) { chooser(screen).outcome = ChooserOutcome::cancelled; }

void chooser_point_row(Screen& screen, int screen_row) {
  const ChooserState& c = chooser(screen);
  // With no rows the bounds of std::clamp would be reversed, which the standard leaves undefined.
  if (c.visible_rows == 0) return;
  move_cursor(screen, std::clamp(screen_row - c.top_row, 1, c.visible_rows));
}

}  // namespace chat3
