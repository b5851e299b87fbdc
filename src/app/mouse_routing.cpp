// The mouse by keyboard mode.
#include "app/mouse_routing.h"

#include "screen/chooser.h"
#include "screen/geometry.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/views.h"
#include "app/run_state.h"
#include "app/adapters_windows.h"
#include "windows/window_functions.h"

namespace chat3 {
namespace {

LineEditor& ed(RunState& rs) { return rs.screen.editor.live; }

// The view's upper half pages back; its lower half and the separator page forward; the rows
// below belong to the live area and the input line.
enum class MouseBand : uint8_t { back, forward, below };

MouseBand band_of(const Platform& p, int row) {
  if (row <= view_rows(p) / 2) return MouseBand::back;
  if (row <= separator_row(p)) return MouseBand::forward;
  return MouseBand::below;
}

}  // namespace

void route_mouse(RunState& rs, const MouseEvent& event) {
  const KeyboardMode mode = rs.screen.keyboard_mode;
  const int row = event.cell.row;
  if (event.moved) {
    if (mode == KeyboardMode::chooser) chooser_point_row(screen_of(rs), row);
    else if (mode == KeyboardMode::input_line) hover_labels(screen_of(rs), event.cell);
  }
  switch (event.click) {
    case MouseClick::none:
      break;
    case MouseClick::left:
      if (mode == KeyboardMode::chooser) chooser_choose(screen_of(rs));
      else if (mode == KeyboardMode::input_line && rs.screen.pointer.hot_label != 0)
        press_label(screen_of(rs), rs.screen.pointer.hot_label);
      else left_button_action(rs, row);
      break;
    case MouseClick::right:
      if (mode == KeyboardMode::chooser) chooser_cancel(screen_of(rs));
      else right_button_action(rs, row);
      break;
    case MouseClick::both:
      if (mode == KeyboardMode::chooser) chooser_next_page(screen_of(rs));
      else both_buttons_action(rs, row);
      break;
  }
}

void left_button_action(RunState& rs, int row) {
  if (rs.screen.keyboard_mode == KeyboardMode::dialog_field) {
    enter_line(screen_of(rs));
    return;
  }
  if (rs.screen.keyboard_mode != KeyboardMode::input_line) return;
  hide_pointer(screen_of(rs));
  const MouseBand band = band_of(rs.platform, row);
  if (band == MouseBand::back)
    view_page_back(screen_of(rs));
  else if (band == MouseBand::forward)
    view_page_forward(screen_of(rs));
}

void right_button_action(RunState& rs, int row) {
  auto& e = ed(rs);
  if (rs.screen.keyboard_mode == KeyboardMode::dialog_field) {
    if (!e.before_cursor.empty() || !e.after_cursor.empty()) {
      clear_line(screen_of(rs));
    } else {
      e.deleting = false;
      e.moving = false;
      e.end_key = 27;
    }
    return;
  }
  if (rs.screen.keyboard_mode != KeyboardMode::input_line) return;
  if (band_of(rs.platform, row) != MouseBand::below)
    view_close_function(screen_of(rs));
  else
    clear_line(screen_of(rs));
}

void both_buttons_action(RunState& rs, int row) {
  if (rs.screen.keyboard_mode != KeyboardMode::input_line) return;
  const MouseBand band = band_of(rs.platform, row);
  if (band == MouseBand::back)
    view_start_function(screen_of(rs));
  else if (band == MouseBand::forward)
    view_end_function(screen_of(rs));
  else
    toggle_layout(rs);
}

}  // namespace chat3
