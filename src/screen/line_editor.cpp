// The editing operations of the input line and of dialog fields, and their display.
#include "screen/line_editor.h"

#include <string>

#include "base/text_scan.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/views.h"
#include "screen/screen.h"

namespace chat3 {
namespace {

// Edits a text held in two halves, before_cursor and after_cursor, whose border is the insertion
// point. Moving the cursor carries whole characters across the border, so a two-byte character is
// not split; deleting takes them from either side. A deletion or movement passes an undo point
// first, then changes the halves, then redraws from the start of the line or from the saved cursor
// place. The input line and dialog fields share this code; in_field picks the differences, such as
// what is blanked behind the text, and the mask.
LineEditor& ed(Screen& screen) { return screen.state.editor.live; }
Platform& plat(Screen& screen) { return screen.platform; }
bool in_field(const Screen& screen) { return screen.state.keyboard_mode == KeyboardMode::dialog_field; }

size_t total(const LineEditor& e) { return e.before_cursor.size() + e.after_cursor.size(); }

size_t first_char_size(std::string_view s) { return s.empty() ? 0 : char_bytes(s, 0); }
void drop_last(InputText& t) {
  const auto v = t.view();
  t.assign(v.substr(0, last_char_start(v)));
}

void drop_first(InputText& t) {
  const auto v = t.view();
  t.assign(v.substr(first_char_size(v)));
}

// One character from the end of before_cursor to the front of after_cursor.
void shift_left(LineEditor& e) {
  const auto b = e.before_cursor.view();
  std::string moved(b.substr(last_char_start(b)));
  moved += e.after_cursor.view();
  e.after_cursor.assign(moved);
  drop_last(e.before_cursor);
}

// One character from the front of after_cursor to the end of before_cursor.
void shift_right(LineEditor& e) {
  const auto a = e.after_cursor.view();
  const size_t n = first_char_size(a);
  e.before_cursor.append(a.substr(0, n));
  drop_first(e.after_cursor);
}

InputText whole_text(const LineEditor& e) {
  InputText t = e.before_cursor;
  t.append(e.after_cursor.view());
  return t;
}

void cursor_to_start(LineEditor& e) {
  e.after_cursor = whole_text(e);
  e.before_cursor.clear();
}

// The text cursor of the editor may stand just past column 80, after a two-byte character
// in columns 79 and 80; at() would pull it back onto that character.
void resume_at(Platform& p, int row, int col) {
  if (col <= SCREEN_COLS) {
    at(p, row, col);
    return;
  }
  at(p, row, SCREEN_COLS);
  p.console.col = col;
}

void drop_undo_copy(LineEditor& e) {
  e.undo_before.clear();
  e.undo_after.clear();
}

void take_undo_copy(Screen& screen) {
  LineEditor& e = ed(screen);
  if (screen.state.editor.masked && !in_field(screen)) return drop_undo_copy(e);
  // An empty line leaves the earlier copy alone: after clear_line, a move_to_start on the empty
  // line does not cost the text that undo would bring back.
  if (total(e) == 0) return;
  e.undo_before = e.before_cursor;
  e.undo_after = e.after_cursor;
}

void plain_undo_point(Screen& screen) {
  LineEditor& e = ed(screen);
  e.deleting = false;
  e.moving = false;
  take_undo_copy(screen);
}

// A run of deletions shares one copy, taken before its first: "abcd" cut by three backspaces to
// "a" comes back whole with one undo. Typing or moving ends the run.
void deletion_undo_point(Screen& screen) {
  LineEditor& e = ed(screen);
  if (e.deleting) return;
  e.deleting = true;
  e.moving = false;
  take_undo_copy(screen);
}

// Movement works in the same way, and by clearing deleting it makes the next deletion take a copy
// of its own.
void movement_undo_point(Screen& screen) {
  LineEditor& e = ed(screen);
  if (e.moving) return;
  e.moving = true;
  e.deleting = false;
  take_undo_copy(screen);
}

// Before each character: past column 79 on the first row, the rest of that row goes and the
// text continues on the second row. The second row never wraps.
void wrap_rule(Screen& screen) {
  auto& p = plat(screen);
  const auto& e = ed(screen);
  const auto [row, col] = cursor(p);
  if (col >= SCREEN_COLS && row == e.start_row) {
    // Past column 80 the row is full: a two-byte character took columns 79 and 80.
    if (col == SCREEN_COLS) erase_to_end_of_row(p);
    at(p, e.start_row + 1, e.start_col);
  }
}

constexpr KeyCode MASK_CHAR = '*';

bool masked(const Screen& screen) { return screen.state.editor.masked && !in_field(screen); }

// A masked character keeps its width: one mask a column.
void put_shown(Screen& screen, KeyCode c) {
  if (!masked(screen)) return put_char(plat(screen), c);
  put_char(plat(screen), MASK_CHAR);
  if (code_size(c) == 2) put_char(plat(screen), MASK_CHAR);
}

void show_wrapped(Screen& screen, std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const KeyCode c = char_at(s, i);
    wrap_rule(screen);
    put_shown(screen, c);
    i += code_size(c);
  }
}

// The place recorded here is the insertion point; show_inserted and delete_char resume from it
// without drawing the text before it again.
void take_text_cursor(Screen& screen) {
  const auto [row, col] = cursor(plat(screen));
  ed(screen).cursor_row = static_cast<int16_t>(row);
  ed(screen).cursor_col = static_cast<int16_t>(col);
}

void redraw_after_cursor(Screen& screen) {
  auto& p = plat(screen);
  auto& e = ed(screen);
  show_wrapped(screen, e.after_cursor.view());
  if (in_field(screen)) {
    // Bytes equal columns in Shift JIS, so the free bytes are the cells left in the field:
    // capacity 20 with 5 bytes used blanks 15. Erasing to the end of the row would also wipe
    // whatever stands to the right of the field.
    const int room = static_cast<int>(e.capacity) - static_cast<int>(total(e));
    if (room > 0) blank_columns(p, room);
    return;
  }
  erase_to_end_of_row(p);
  // Text that now ends on the first row may have been longer before, so the second row is cleared
  // as well.
  if (cursor(p).first == e.start_row) {
    at(p, e.start_row + 1, e.start_col);
    erase_to_end_of_row(p);
  }
}

void show_inserted(Screen& screen, KeyCode c) {
  auto& p = plat(screen);
  resume_at(p, ed(screen).cursor_row, ed(screen).cursor_col);
  wrap_rule(screen);
  hide_pointer(screen);
  put_shown(screen, c);
  take_text_cursor(screen);
  sync_hardware_cursor(p);
  if (!ed(screen).after_cursor.empty()) redraw_after_cursor(screen);
}

}  // namespace

void redraw_line(Screen& screen) {
  auto& p = plat(screen);
  auto& e = ed(screen);
  hide_pointer(screen);
  at(p, e.start_row, e.start_col);
  show_wrapped(screen, e.before_cursor.view());
  take_text_cursor(screen);
  // The hardware cursor is placed before the tail is drawn, since drawing takes the text cursor
  // past the insertion point.
  sync_hardware_cursor(p);
  redraw_after_cursor(screen);
}

void set_input_mask(Screen& screen, bool on) {
  EditorState& editor = screen.state.editor;
  if (editor.masked == on) return;
  editor.masked = on;
  drop_undo_copy(editor.live);
  if (!in_field(screen)) redraw_line(screen);
}

InputText input_line_text(Screen& screen) { return whole_text(ed(screen)); }

bool input_line_keeps(uint8_t byte) { return (byte >= 32 && byte < 127) || (byte > 160 && byte < 224); }

void insert_char(Screen& screen, KeyCode c) {
  if (c == 0) return;
  if (c <= 0xFF) {
    if (!input_line_keeps(static_cast<uint8_t>(c))) return;
  } else if (c >= 0x8841 && c <= 0x885D) {
    return;  // the codes of PF and editing keys
  }
  auto& e = ed(screen);
  const size_t n = code_size(c);
  // A character that would not fit even with nothing behind the cursor is refused. This also makes
  // sure the loop below ends: it drops whole characters from the end of the line until there is
  // room. With capacity 10, 4 bytes before the cursor and 6 one-byte characters after it, a
  // two-byte character pushes out the last two.
  if (e.before_cursor.size() + n > e.capacity) return;
  e.deleting = false;
  e.moving = false;
  while (total(e) + n > e.capacity) drop_last(e.after_cursor);
  if (!e.before_cursor.append_char(c)) return;
  show_inserted(screen, c);
}

void backspace(Screen& screen) {
  auto& e = ed(screen);
  if (e.before_cursor.empty()) return;
  deletion_undo_point(screen);
  drop_last(e.before_cursor);
  redraw_line(screen);
}

void insert_tab(Screen& screen) {
  auto& e = ed(screen);
  plain_undo_point(screen);
  // Tab stops count bytes of the text: after 5 bytes come 3 blanks, after 8 bytes 8. A tab that
  // does not fit is refused whole, where insert_char would push text out at the end.
  const size_t n = 8 - e.before_cursor.size() % 8;
  if (total(e) + n > e.capacity) return;
  for (size_t i = 0; i < n; ++i) insert_char(screen, ' ');
}

void enter_line(Screen& screen) {
  auto& e = ed(screen);
  // A line that cannot go out stays in the input line: nothing typed is lost.
  if (screen.state.keyboard_mode == KeyboardMode::input_line && screen.state.hooks.hold_input_line != nullptr &&
      screen.state.hooks.hold_input_line(screen.state.hooks.context))
    return;
  // end_key tells how the edit ended: 13 here, 27 when cancel_edit leaves a field.
  e.end_key = 13;
  plain_undo_point(screen);
  screen.state.current_key = 0;
}

void move_to_start(Screen& screen) {
  auto& e = ed(screen);
  plain_undo_point(screen);
  cursor_to_start(e);
  redraw_line(screen);
}

void move_to_end(Screen& screen) {
  auto& e = ed(screen);
  plain_undo_point(screen);
  e.before_cursor.append(e.after_cursor.view());
  e.after_cursor.clear();
  redraw_line(screen);
}

void move_right(Screen& screen) {
  auto& e = ed(screen);
  if (e.after_cursor.empty()) return;
  // The key is tested along with Ctrl, so this function reached through another key moves one
  // character even with Ctrl held.
  if (screen.state.current_key == 28 && ctrl_down(plat(screen))) {
    move_to_end(screen);
    return;
  }
  movement_undo_point(screen);
  shift_right(e);
  redraw_line(screen);
}

void move_left(Screen& screen) {
  auto& e = ed(screen);
  if (e.before_cursor.empty()) return;
  if (screen.state.current_key == 29 && ctrl_down(plat(screen))) {
    move_to_start(screen);
    return;
  }
  movement_undo_point(screen);
  shift_left(e);
  redraw_line(screen);
}

void move_other_row(Screen& screen) {
  if (in_field(screen)) return;
  auto& e = ed(screen);
  if (total(e) <= static_cast<size_t>(ROW_BYTES)) return;
  movement_undo_point(screen);
  const size_t p = e.before_cursor.size();
  if (p < static_cast<size_t>(ROW_BYTES)) {
    const size_t target = p + ROW_BYTES;
    while (!e.after_cursor.empty() && e.before_cursor.size() < target) shift_right(e);
  } else if (p == static_cast<size_t>(ROW_BYTES)) {
    cursor_to_start(e);
  } else {
    if (p == e.capacity) shift_left(e);
    // From ROW_BYTES + 5 this goes back to 5, or to 4 when a two-byte character lies across that
    // place.
    const size_t target = e.before_cursor.size() - ROW_BYTES;
    while (e.before_cursor.size() > target) shift_left(e);
  }
  redraw_line(screen);
}

void delete_char(Screen& screen) {
  auto& e = ed(screen);
  if (e.after_cursor.empty()) return;
  deletion_undo_point(screen);
  drop_first(e.after_cursor);
  resume_at(plat(screen), e.cursor_row, e.cursor_col);
  redraw_after_cursor(screen);
}

void delete_to_end(Screen& screen) {
  auto& e = ed(screen);
  plain_undo_point(screen);
  e.after_cursor.clear();
  redraw_line(screen);
}

void delete_to_start(Screen& screen) {
  auto& e = ed(screen);
  plain_undo_point(screen);
  e.before_cursor.clear();
  redraw_line(screen);
}

void clear_line(Screen& screen) {
  auto& e = ed(screen);
  if (total(e) == 0) return;
  plain_undo_point(screen);
  e.before_cursor.clear();
  e.after_cursor.clear();
  redraw_line(screen);
}

// The copy is not used up, so a second undo gives the same text. With no copy, as on the masked
// input line, the line becomes empty.
void undo_edit(Screen& screen) {
  auto& e = ed(screen);
  e.deleting = false;
  e.before_cursor = e.undo_before;
  e.after_cursor = e.undo_after;
  redraw_line(screen);
}

void cancel_edit(Screen& screen) {
  auto& e = ed(screen);
  // One call undoes one layer: an open view is closed, else text is cleared, else an empty dialog
  // field is left. A field with text therefore needs two calls.
  if (screen.state.keyboard_mode == KeyboardMode::input_line && screen.state.view_mode != ViewMode::none) {
    view_close_function(screen);
  } else if (total(e) > 0) {
    clear_line(screen);
  } else if (in_field(screen)) {
    plain_undo_point(screen);
    e.end_key = 27;
    screen.state.current_key = 0;
  }
  // Keys already typed would otherwise go on to the next layer.
  flush_typeahead(screen);
}

}  // namespace chat3
