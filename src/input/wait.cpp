// The edit loop, the key wait that keeps the rest of the system running, dialog fields and
// the mouse buttons over the input line.
#include <algorithm>
#include <utility>

#include "input/editor.h"
#include "files/log.h"
#include "files/pointer.h"
#include "incoming/assembly.h"
#include "keys/dispatch.h"
#include "line/takeover.h"
#include "screen/labels.h"
#include "screen/popups.h"
#include "screen/views.h"

namespace chat3 {
namespace {

LineEditor& ed(RunState& rs) { return rs.input.live_editor; }

constexpr int BREAK_PAUSE_MS = 200;

void break_beeps(RunState& rs) {
  bell(rs.platform);
  pause_ms(rs, BREAK_PAUSE_MS);
  bell(rs.platform);
}

// TEMPORARY stand-in for the member-window functions, which are not in the program yet: the
// two-button switch between the single display area and the member windows is refused with
// the bell, as the window functions are. Replace by the switch when the windows land.
void toggle_single_area_standin(RunState& rs) { bell(rs.platform); }

// One key into current_key, offered to the key dispatch first. Returns without a key when a
// mouse action ended the edit.
void wait_key_serving(RunState& rs) {
  auto& p = rs.platform;
  auto& e = ed(rs);
  const bool input_line = rs.keyboard_mode == KeyboardMode::input_line;
  reset_mouse_input(rs);
  at(p, e.cursor_row, e.cursor_col);
  sync_hardware_cursor(p);
  show_cursor(p);
  KeyCode key = 0;
  for (;;) {
    if (poll_key(p, key)) break;
    if (input_line) show_pointer(rs);
    track_shift(rs);
    mouse_poll(rs);
    if (e.end_key != 0) return;
    bool busy = false;
    if (input_line && char_ready(p)) {
      poll_line(rs);
      busy = true;
    }
    if (input_line && notice_line_loss(rs)) show_cursor(p);  // the message box hid it
    time_tick(rs);
    if (take_break(p)) break_beeps(rs);
    if (!busy) {
      flush_log_if_idle(rs);
      idle(p);  // the platform wakes each second for the clock
    }
    // A received line may have moved the text cursor; the key wait keeps the blinking one.
    at(p, e.cursor_row, e.cursor_col);
    sync_hardware_cursor(p);
  }
  rs.current_key = key;
  dispatch_key(rs);
}

InputText run_editor(RunState& rs, int row, int col) {
  auto& p = rs.platform;
  {
    auto& e = ed(rs);
    e.start_row = static_cast<int16_t>(row);
    e.start_col = static_cast<int16_t>(col);
    e.end_key = 0;
    e.deleting = false;
    e.moving = false;
    e.before_cursor.clear();
    e.after_cursor.clear();
  }
  redraw_line(rs);
  for (;;) {
    wait_key_serving(rs);
    if (ed(rs).end_key != 0) break;
    switch (rs.current_key) {
      case 13: enter_line(rs); break;
      case 8: backspace(rs); break;
      case 9: insert_tab(rs); break;
      default: insert_char(rs, rs.current_key); break;
    }
    if (rs.quit_requested) return {};
    if (ed(rs).end_key != 0) break;
  }
  auto& e = ed(rs);
  if (rs.keyboard_mode == KeyboardMode::input_line) {
    at(p, e.start_row + 1, e.start_col);
    erase_to_end_of_row(p);
    at(p, e.start_row, e.start_col);
    erase_to_end_of_row(p);
    sync_hardware_cursor(p);
    show_cursor(p);
  }
  return input_line_text(rs);
}

// Puts the input line back however the field edit ends, a disk-error restart included.
struct FieldScope {
  RunState& rs;
  explicit FieldScope(RunState& r) : rs(r) {
    rs.input.field_save = rs.input.live_editor;
    rs.keyboard_mode = KeyboardMode::dialog_field;
  }
  ~FieldScope() {
    rs.input.live_editor = rs.input.field_save;
    rs.keyboard_mode = KeyboardMode::input_line;
  }
};

}  // namespace

InputText edit_input_line(RunState& rs) { return run_editor(rs, INPUT_ROW, INPUT_COL); }

bool edit_field(RunState& rs, int max_len) {
  FieldScope scope(rs);
  auto& e = ed(rs);
  // No longer than field_text, which brings the value back.
  constexpr int FIELD_MAX = static_cast<int>(decltype(rs.input.field_text)::capacity);
  e.capacity = static_cast<uint16_t>(std::clamp(max_len, 0, FIELD_MAX));
  type_ahead(rs.platform, rs.input.field_text.view());
  e.undo_before.assign(rs.input.field_previous.view());
  e.undo_after.clear();
  const auto [row, col] = cursor(rs.platform);
  const InputText text = run_editor(rs, row, col);
  rs.input.field_text.assign(text.view());
  return ed(rs).end_key != 27;
}

void left_button_action(RunState& rs, int row) {
  if (rs.keyboard_mode == KeyboardMode::dialog_field) {
    enter_line(rs);
    return;
  }
  if (rs.keyboard_mode != KeyboardMode::input_line) return;
  hide_pointer(rs);
  if (row <= 7)
    view_page_back(rs);
  else if (row <= 15)
    view_page_forward(rs);
}

void right_button_action(RunState& rs, int row) {
  auto& e = ed(rs);
  if (rs.keyboard_mode == KeyboardMode::dialog_field) {
    if (!e.before_cursor.empty() || !e.after_cursor.empty()) {
      clear_line(rs);
    } else {
      e.deleting = false;
      e.moving = false;
      e.end_key = 27;
    }
    return;
  }
  if (rs.keyboard_mode != KeyboardMode::input_line) return;
  if (row <= 15)
    view_close_function(rs);
  else
    clear_line(rs);
}

void both_buttons_action(RunState& rs, int row) {
  if (rs.keyboard_mode != KeyboardMode::input_line) return;
  if (row <= 7)
    view_start_function(rs);
  else if (row <= 15)
    view_end_function(rs);
  else if (rs.view_mode == ViewMode::none)
    toggle_single_area_standin(rs);
}

}  // namespace chat3
