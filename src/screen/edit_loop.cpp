// The edit loop, the key wait that keeps the rest of the system running, and dialog fields.
#include <algorithm>
#include <utility>

#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "screen/views.h"
#include "screen/screen.h"

namespace chat3 {
namespace {

LineEditor& ed(Screen& screen) { return screen.state.editor.live; }

bool edit_ended(const ScreenState& state) { return state.editor.live.end_key != 0; }

// One key into current_key, offered to the key dispatch first. Returns without a key when a
// mouse action ended the edit.
void wait_key_serving(Screen& screen) {
  auto& p = screen.platform;
  auto& e = ed(screen);
  const bool input_line = screen.state.keyboard_mode == KeyboardMode::input_line;
  reset_mouse_input(screen);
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
      .relayout = input_line,
  };
  KeyCode key = 0;
  for (;;) {
    if (poll_key(p, key)) break;
    serve_and_wait(screen, serving);  // the platform wakes for the clock when it is shown
    if (e.end_key != 0) return;
    // A received line may have moved the text cursor; the key wait keeps the blinking one.
    at(p, e.cursor_row, e.cursor_col);
    sync_hardware_cursor(p);
  }
  screen.state.current_key = key;
  if (const auto& h = screen.state.hooks; h.dispatch_key) h.dispatch_key(h.context);
}

// Puts the input line back however the field edit ends, a disk-error restart included.
struct FieldScope {
  Screen& screen;
  explicit FieldScope(Screen& s) : screen(s) {
    screen.state.editor.field_save = screen.state.editor.live;
    screen.state.keyboard_mode = KeyboardMode::dialog_field;
  }
  ~FieldScope() {
    screen.state.editor.live = screen.state.editor.field_save;
    screen.state.keyboard_mode = KeyboardMode::input_line;
  }
};

}  // namespace

InputText edit_line_at(Screen& screen, int row, int col) {
  auto& p = screen.platform;
  {
    auto& e = ed(screen);
    e.start_row = static_cast<int16_t>(row);
    e.start_col = static_cast<int16_t>(col);
    e.end_key = 0;
    e.deleting = false;
    e.moving = false;
    e.before_cursor.clear();
    e.after_cursor.clear();
  }
  redraw_line(screen);
  for (;;) {
    wait_key_serving(screen);
    if (ed(screen).end_key != 0) break;
    switch (screen.state.current_key) {
      case 13: enter_line(screen); break;
      case 8: backspace(screen); break;
      case 9: insert_tab(screen); break;
      default: insert_char(screen, screen.state.current_key); break;
    }
    if (const auto& h = screen.state.hooks; h.quit_requested && h.quit_requested(h.context)) return {};
    if (ed(screen).end_key != 0) break;
  }
  auto& e = ed(screen);
  if (screen.state.keyboard_mode == KeyboardMode::input_line) {
    at(p, e.start_row + 1, e.start_col);
    erase_to_end_of_row(p);
    at(p, e.start_row, e.start_col);
    erase_to_end_of_row(p);
    sync_hardware_cursor(p);
    show_cursor(p);
  }
  return input_line_text(screen);
}

bool edit_field(Screen& screen, int max_len) {
  FieldScope scope(screen);
  auto& e = ed(screen);
  // No longer than field_text, which brings the value back.
  constexpr int FIELD_MAX = static_cast<int>(decltype(screen.state.editor.field_text)::capacity);
  e.capacity = static_cast<uint16_t>(std::clamp(max_len, 0, FIELD_MAX));
  type_ahead(screen.platform, screen.state.editor.field_text.view());
  e.undo_before.assign(screen.state.editor.field_previous.view());
  e.undo_after.clear();
  const auto [row, col] = cursor(screen.platform);
  const InputText text = edit_line_at(screen, row, col);
  screen.state.editor.field_text.assign(text.view());
  return ed(screen).end_key != 27;
}

}  // namespace chat3
