// The edit loop, the key wait that keeps the rest of the system running, and dialog fields.
#include <algorithm>
#include <utility>

#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "screen/views.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

LineEditor& ed(RunState& rs) { return rs.input.live_editor; }

bool edit_ended(const RunState& rs) { return rs.input.live_editor.end_key != 0; }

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
  // Received text is taken only under the input line: a dialog field or a menu holds the line
  // back until it ends. A pass that took a character comes back without waiting.
  const Serving serving = {
      .pointer = input_line,
      .shift = true,
      .mouse = true,
      .ended = edit_ended,  // a mouse button ended the edit
      .line = input_line ? LineService::take_or_wait : LineService::none,
      .line_loss = input_line,
      .clock = true,
      .breaks = true,
      .log = true,
  };
  KeyCode key = 0;
  for (;;) {
    if (poll_key(p, key)) break;
    serve_and_wait(rs, serving);  // the platform wakes for the clock when it is shown
    if (e.end_key != 0) return;
    // A received line may have moved the text cursor; the key wait keeps the blinking one.
    at(p, e.cursor_row, e.cursor_col);
    sync_hardware_cursor(p);
  }
  rs.current_key = key;
  if (rs.hooks.dispatch_key) rs.hooks.dispatch_key(rs);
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

InputText edit_line_at(RunState& rs, int row, int col) {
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
  const InputText text = edit_line_at(rs, row, col);
  rs.input.field_text.assign(text.view());
  return ed(rs).end_key != 27;
}

}  // namespace chat3
