// The mouse service over the terminal's mouse reports: pixels (8 per cell), press counts,
// release flags, and both buttons pressed together within the double-press time.
#include <algorithm>

#include "base/sjis_literal.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace chat3 {

namespace {

constexpr const char* TWICE_INITIALISED = "マウスライブラリを二重に初期化しました。"_sjis;
constexpr const char* NO_MOUSE = "マウスが装着されていません。"_sjis;

constexpr int CELL_PIXELS = 8;
constexpr int MAX_X = (SCREEN_COLS - 1) * CELL_PIXELS;

// Without a machine the time is 0, so no held-back press comes due.
int64_t clock_of(Platform& p) { return p.machine != nullptr ? p.machine->monotonic_ms() : 0; }

// The vertical limits are stored as given, perhaps reversed; std::clamp needs them in order, hence
// the min and max here.
void clamp(Mouse& m) {
  m.x = std::clamp(m.x, 0, MAX_X);
  m.y = std::clamp(m.y, std::min(m.min_y, m.max_y), std::max(m.min_y, m.max_y));
}

}  // namespace

// Movement counts for every report, but only buttons 0 (left) and 2 (right) go further. A press is
// not counted at once: its time is held in left_at or right_at (-1 none) until the other button
// joins it or DOUBLE_PRESS_MS runs out.
void mouse_report(Platform& p, const InputEvent& ev, int64_t now_ms) {
  Mouse& m = p.mouse;
  if (!m.present) return;
  // Cells count from 1, pixels from 0: column 1 gives 0, column 80 gives 632.
  m.x = (ev.col - 1) * CELL_PIXELS;
  m.y = (ev.row - 1) * CELL_PIXELS;
  clamp(m);
  if (ev.button != 0 && ev.button != 2) return;
  const bool left = ev.button == 0;
  bool& down = left ? m.left_down : m.right_down;
  if (ev.release) {
    // A release whose press was never seen leaves no flag.
    if (down) (left ? m.left_up_seen : m.right_up_seen) = true;
    down = false;
    return;
  }
  if (!ev.press) return;
  down = true;
  // A press whose time has run out must be counted before the pairing below, or it would pair with
  // this one.
  mouse_settle(p, now_ms);
  int64_t& mine = left ? m.left_at : m.right_at;
  int64_t& other = left ? m.right_at : m.left_at;
  if (mine >= 0) (left ? m.left_count : m.right_count) += 1;  // an earlier press of this button
  mine = now_ms;
  // Left, left, right in quick succession ends as left 2, right 1: the first left counted alone,
  // the second with the right.
  if (other >= 0) {  // the other button went down moments ago: both count together now
    ++m.left_count;
    ++m.right_count;
    m.left_at = m.right_at = -1;
  }
}

void mouse_settle(Platform& p, int64_t now_ms) {
  Mouse& m = p.mouse;
  if (m.left_at >= 0 && now_ms - m.left_at >= DOUBLE_PRESS_MS) {
    ++m.left_count;
    m.left_at = -1;
  }
  if (m.right_at >= 0 && now_ms - m.right_at >= DOUBLE_PRESS_MS) {
    ++m.right_count;
    m.right_at = -1;
  }
}

// The earlier end of the two held-back presses, -1 when there is none. The platform's wait ends by
// it, so that a single press is counted on time.
int64_t mouse_deadline(const Mouse& m) {
  int64_t d = -1;
  for (int64_t at : {m.left_at, m.right_at})
    if (at >= 0 && (d < 0 || at + DOUBLE_PRESS_MS < d)) d = at + DOUBLE_PRESS_MS;
  return d;
}

bool mouse_present(Platform& p) { return p.mouse.present; }

bool mouse_init(Platform& p) {
  Mouse& m = p.mouse;
  if (m.initialised) {
    set_error(p, TWICE_INITIALISED);
    return false;
  }
  if (!m.present) {
    set_error(p, NO_MOUSE);
    return false;
  }
  m.initialised = true;
  m.visible = false;
  m.left_count = m.right_count = 0;
  m.left_up_seen = m.right_up_seen = false;
  m.left_at = m.right_at = -1;
  // Motion is measured from here, so the first mouse_motion does not report earlier movement.
  m.reported_x = m.x;
  m.reported_y = m.y;
  return true;
}

void mouse_end(Platform& p) {
  p.mouse.initialised = false;
  p.mouse.visible = false;
}

void mouse_reporting(Platform& p, bool on) {
  Mouse& m = p.mouse;
  if (m.reporting == on && !m.reporting_pending) return;
  m.reporting = on;
  m.reporting_pending = true;
  send_mouse_reporting(p);
}

// While part of a frame is unsent the request stays pending, as the switch must not land in the
// middle of it. Only the latest state is kept, and a later call sends it.
void send_mouse_reporting(Platform& p) {
  Mouse& m = p.mouse;
  if (!m.reporting_pending || p.machine == nullptr || !p.display.unsent.empty()) return;
  m.reporting_pending = false;
  p.machine->terminal_mouse(m.reporting);
}

// The terminal's own pointer is the pointer: there is nothing to draw.
void mouse_show(Platform& p) { p.mouse.visible = true; }
void mouse_hide(Platform& p) { p.mouse.visible = false; }

void mouse_move_to(Platform& p, int x, int y) {
  Mouse& m = p.mouse;
  m.x = x;
  m.y = y;
  clamp(m);
  // A move made by the program is not reported as motion.
  m.reported_x = m.x;
  m.reported_y = m.y;
}

std::pair<int, int> mouse_motion(Platform& p) {
  Mouse& m = p.mouse;
  const std::pair<int, int> d{m.x - m.reported_x, m.y - m.reported_y};
  m.reported_x = m.x;
  m.reported_y = m.y;
  return d;
}

// Reading empties the count. A press still held back is left out and turns up in a later call.
int left_presses(Platform& p) {
  mouse_settle(p, clock_of(p));
  const int n = p.mouse.left_count;
  p.mouse.left_count = 0;
  return n;
}

int right_presses(Platform& p) {
  mouse_settle(p, clock_of(p));
  const int n = p.mouse.right_count;
  p.mouse.right_count = 0;
  return n;
}

bool left_released(Platform& p) {
  const bool r = p.mouse.left_up_seen;
  p.mouse.left_up_seen = false;
  return r;
}

bool right_released(Platform& p) {
  const bool r = p.mouse.right_up_seen;
  p.mouse.right_up_seen = false;
  return r;
}

void mouse_ratio(Platform& p, int n) { p.mouse.ratio = n; }

void mouse_vertical_range(Platform& p, int min, int max) {
  p.mouse.min_y = min;
  p.mouse.max_y = max;
  clamp(p.mouse);
}

std::pair<int, int> mouse_position(Platform& p) { return {p.mouse.x, p.mouse.y}; }
bool left_held(Platform& p) { return p.mouse.left_down; }
bool right_held(Platform& p) { return p.mouse.right_down; }

}  // namespace chat3
