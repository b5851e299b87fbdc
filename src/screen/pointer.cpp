// The mouse: the pointer, its movement and buttons, hovering and clicking the label row.
#include "screen/pointer.h"

#include "base/sjis_literal.h"
#include "screen/labels.h"
#include "screen/popups.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr std::string_view NO_MOUSE = "マウスは使えません"_sjis;
constexpr int CELL_PIXELS = 8;
constexpr MouseCell START_CELL = {21, 76};  // where the pointer appears when the mouse starts

PointerState& pointer(RunState& rs) { return rs.screen.pointer; }

MouseCell pointer_cell(Platform& p) {
  const auto [x, y] = mouse_position(p);
  return {y / CELL_PIXELS + 1, x / CELL_PIXELS + 1};
}

void move_pointer_to(RunState& rs, MouseCell cell) {
  mouse_move_to(rs.platform, (cell.col - 1) * CELL_PIXELS + CELL_PIXELS / 2,
                (cell.row - 1) * CELL_PIXELS + CELL_PIXELS / 2);
}

// The mouse service counts two buttons pressed within its double-press time as a press of
// both; a press while the other button is still held counts as both as well.
MouseClick read_click(Platform& p) {
  const bool left_down = left_held(p), right_down = right_held(p);
  const int left = left_presses(p), right = right_presses(p);
  if (left > 0 && right > 0) return MouseClick::both;
  if (left > 0) return right_down ? MouseClick::both : MouseClick::left;
  if (right > 0) return left_down ? MouseClick::both : MouseClick::right;
  return MouseClick::none;
}

}  // namespace

int label_at_column(int col) {
  if (col >= 1 && col <= 6) return SHIFT_LABEL;
  for (int n = 1; n <= 10; ++n) {
    const int first = label_column(n);
    const int last = n == 10 ? 80 : first + 5;
    if (col >= first && col <= last) return n;
  }
  return 0;
}

void mouse_start(RunState& rs) {
  PointerState& m = pointer(rs);
  Platform& p = rs.platform;
  m.previous_mouse_cell = {1, 1};
  m.hot_label = 0;
  m.mouse_in_use = false;
  m.pointer_shown = false;
  // The terminal reports the mouse only while it is in use, so that without it the user
  // can select text with the mouse as in any other program.
  if (rs.env.use_mouse == 0) return mouse_reporting(p, false);
  if (!m.mouse_ready) {
    if (!mouse_present(p) || !mouse_init(p)) {
      clear_error(p);
      mouse_reporting(p, false);
      message_box(rs, NO_MOUSE);
      return;
    }
    m.mouse_ready = true;
  }
  move_pointer_to(rs, START_CELL);
  m.mouse_in_use = true;
  mouse_vertical_range(p, 0, 24 * CELL_PIXELS - 1);
  mouse_ratio(p, 4);
  mouse_reporting(p, true);
}

void mouse_end(RunState& rs) {
  PointerState& m = pointer(rs);
  if (m.mouse_ready) {
    hide_pointer(rs);
    chat3::mouse_end(rs.platform);
    m.mouse_ready = false;
  }
  m.mouse_in_use = false;
  m.pointer_shown = false;
  mouse_reporting(rs.platform, false);
}

void hide_pointer(RunState& rs) {
  PointerState& m = pointer(rs);
  if (!m.mouse_in_use || !m.pointer_shown) return;
  mouse_hide(rs.platform);
  m.pointer_shown = false;
}

void show_pointer(RunState& rs) {
  PointerState& m = pointer(rs);
  if (!m.mouse_in_use || m.pointer_shown) return;
  mouse_show(rs.platform);
  m.pointer_shown = true;
}

void reset_mouse_input(RunState& rs) {
  PointerState& m = pointer(rs);
  if (m.mouse_in_use) {
    Platform& p = rs.platform;
    mouse_motion(p);
    left_presses(p);
    right_presses(p);
    left_released(p);
    right_released(p);
  }
  m.previous_mouse_cell = {0, 0};
}

void flush_input(RunState& rs) {
  flush_typeahead(rs);
  reset_mouse_input(rs);
}

void remember_mouse_cell(RunState& rs) {
  if (pointer(rs).mouse_in_use) pointer(rs).saved_mouse_cell = pointer_cell(rs.platform);
}

void restore_mouse_cell(RunState& rs) {
  if (pointer(rs).mouse_in_use) move_pointer_to(rs, pointer(rs).saved_mouse_cell);
}

void mouse_poll(RunState& rs) {
  PointerState& m = pointer(rs);
  if (!m.mouse_in_use) return;
  Platform& p = rs.platform;
  MouseEvent event;
  event.cell = pointer_cell(p);
  if (!(event.cell == m.previous_mouse_cell)) {
    m.previous_mouse_cell = event.cell;
    event.moved = true;
  }
  event.click = read_click(p);
  if (rs.hooks.route_mouse) rs.hooks.route_mouse(rs, event);
}

void hover_labels(RunState& rs, MouseCell cell) {
  PointerState& m = pointer(rs);
  hide_pointer(rs);
  const int label = cell.row >= 23 ? label_at_column(cell.col) : 0;
  if (label == m.hot_label) return;
  if (m.hot_label != 0) clear_hot(rs, m.hot_label);
  m.hot_label = label;
  if (label != 0) set_hot(rs, label);
}

void press_label(RunState& rs, int label) {
  if (label == SHIFT_LABEL) toggle_shift_lock(rs);
  else push_key(rs.platform, static_cast<KeyCode>(0x8840 + label));
}

}  // namespace chat3
