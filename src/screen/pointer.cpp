// The mouse: the pointer, its movement and buttons, hovering and clicking the label row.
#include "screen/pointer.h"

#include "base/sjis_literal.h"
#include "screen/geometry.h"
#include "screen/labels.h"
#include "screen/popups.h"
#include "screen/screen.h"

namespace chat3 {
namespace {

// Polls the mouse, turns its position and button counts into a MouseEvent for the routing hook,
// and lights and presses the labels under it. mouse_ready says that the mouse service is
// initialised, mouse_in_use that the screen uses it, pointer_shown that the pointer is visible;
// polling, hiding and showing do nothing while mouse_in_use is false. Code that draws where the
// pointer may stand calls hide_pointer first.
constexpr std::string_view NO_MOUSE = "マウスは使えません"_sjis;
constexpr int CELL_PIXELS = 8;
constexpr int START_COLUMN = 76;  // the pointer appears on the display area's last row

PointerState& pointer(Screen& screen) { return screen.state.pointer; }

MouseCell pointer_cell(Platform& p) {
  const auto [x, y] = mouse_position(p);
  return {y / CELL_PIXELS + 1, x / CELL_PIXELS + 1};
}

void move_pointer_to(Screen& screen, MouseCell cell) {
  // The middle of the cell: column 76 becomes pixel 604, which pointer_cell turns back into 76.
  mouse_move_to(screen.platform, (cell.col - 1) * CELL_PIXELS + CELL_PIXELS / 2,
                (cell.row - 1) * CELL_PIXELS + CELL_PIXELS / 2);
}

// The mouse service counts two buttons pressed within its double-press time as a press of
// both; a press while the other button is still held counts as both as well.
MouseClick read_click(Platform& p) {
  const bool left_down = left_held(p), right_down = right_held(p);
  // Both counts are read before either is judged, because reading consumes them.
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
    // A label takes six columns and the last one runs to the edge: label 1 is 9 to 14, column 15
    // gives 0, label 10 is 73 to 80.
    const int last = n == 10 ? 80 : first + 5;
    if (col >= first && col <= last) return n;
  }
  return 0;
}

void mouse_start(Screen& screen) {
  PointerState& m = pointer(screen);
  Platform& p = screen.platform;
  m.previous_mouse_cell = {1, 1};
  m.hot_label = 0;
  m.mouse_in_use = false;
  m.pointer_shown = false;
  // The terminal reports the mouse only while it is in use, so that without it the user
  // can select text with the mouse as in any other program.
  if (screen.env.use_mouse == 0) return mouse_reporting(p, false);
  if (!m.mouse_ready) {
    if (!mouse_present(p) || !mouse_init(p)) {
      // The box below tells the user of the failure, so it must not stay pending as an error as
      // well.
      clear_error(p);
      mouse_reporting(p, false);
      message_box(screen, NO_MOUSE);
      return;
    }
    m.mouse_ready = true;
  }
  move_pointer_to(screen, {area_rows(p), START_COLUMN});
  // fit_pointer_range does nothing until this flag is set, so the flag comes first.
  m.mouse_in_use = true;
  fit_pointer_range(screen);
  mouse_ratio(p, 4);
  mouse_reporting(p, true);
}

void fit_pointer_range(Screen& screen) {
  if (!pointer(screen).mouse_in_use) return;
  Platform& p = screen.platform;
  // Label row 24 gives 191, the last pixel of that row.
  mouse_vertical_range(p, 0, label_row(p) * CELL_PIXELS - 1);
}

void mouse_end(Screen& screen) {
  PointerState& m = pointer(screen);
  if (m.mouse_ready) {
    // Needs mouse_in_use and pointer_shown as they were, so it runs before they are cleared.
    hide_pointer(screen);
    chat3::mouse_end(screen.platform);
    m.mouse_ready = false;
  }
  m.mouse_in_use = false;
  m.pointer_shown = false;
  mouse_reporting(screen.platform, false);
}

void hide_pointer(Screen& screen) {
  PointerState& m = pointer(screen);
  // Repeated calls stop here, so hides and shows reach the platform in turn.
  if (!m.mouse_in_use || !m.pointer_shown) return;
  mouse_hide(screen.platform);
  m.pointer_shown = false;
}

void show_pointer(Screen& screen) {
  PointerState& m = pointer(screen);
  if (!m.mouse_in_use || m.pointer_shown) return;
  mouse_show(screen.platform);
  m.pointer_shown = true;
}

void reset_mouse_input(Screen& screen) {
  PointerState& m = pointer(screen);
  if (m.mouse_in_use) {
    Platform& p = screen.platform;
    mouse_motion(p);
    left_presses(p);
    right_presses(p);
    left_released(p);
    right_released(p);
  }
  // Cells start at 1, so {0, 0} matches none and the next poll reports a move.
  m.previous_mouse_cell = {0, 0};
}

void flush_input(Screen& screen) {
  flush_typeahead(screen);
  reset_mouse_input(screen);
}

void remember_mouse_cell(Screen& screen) {
  if (pointer(screen).mouse_in_use) pointer(screen).saved_mouse_cell = pointer_cell(screen.platform);
}

void restore_mouse_cell(Screen& screen) {
  if (pointer(screen).mouse_in_use) move_pointer_to(screen, pointer(screen).saved_mouse_cell);
}

void mouse_poll(Screen& screen) {
  PointerState& m = pointer(screen);
  if (!m.mouse_in_use) return;
  Platform& p = screen.platform;
  MouseEvent event;
  event.cell = pointer_cell(p);
  if (!(event.cell == m.previous_mouse_cell)) {
    m.previous_mouse_cell = event.cell;
    event.moved = true;
  }
  event.click = read_click(p);
  // Called even with no move and no click; without a hook the presses read above are gone.
  if (const auto& h = screen.state.hooks; h.route_mouse) h.route_mouse(h.context, event);
}

void hover_labels(Screen& screen, MouseCell cell) {
  PointerState& m = pointer(screen);
  hide_pointer(screen);
  const int label = cell.row >= label_row(screen.platform) - 1 ? label_at_column(cell.col) : 0;
  if (label == m.hot_label) return;
  if (m.hot_label != 0) clear_hot(screen, m.hot_label);
  m.hot_label = label;
  if (label != 0) set_hot(screen, label);
}

void press_label(Screen& screen, int label) {
  if (label == SHIFT_LABEL) toggle_shift_lock(screen);
  else push_key(screen.platform, static_cast<KeyCode>(0x8840 + label));
}

}  // namespace chat3
