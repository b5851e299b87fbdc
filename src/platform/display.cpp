/*
 * Sends the character grid to the terminal as frames, without waiting for it. present() first
 * offers the bytes left over from earlier sends and renders nothing new while some remain, so
 * changes made meanwhile pile up in the console and go out as one later frame. Each frame is a
 * difference against `term`, the record of what the terminal shows; where that record can no
 * longer be relied on it is marked invalid and everything is sent. A terminal below the least size
 * gets a request to enlarge instead of the grid.
 */
#include "platform/display.h"

#include <algorithm>

#include "base/sjis_literal.h"
#include "platform/charset.h"
#include "platform/platform.h"

namespace chat3 {

namespace {

constexpr const char* ENLARGE_REQUEST = "画面を 80x24 以上に広げてください"_sjis;

// At 24 rows the grid's last row (25) is kept and not shown: nothing but the exit writes there.
constexpr int LEAST_ROWS = SCREEN_ROWS - 1;

bool too_small(const TerminalSize& s) { return s.rows < LEAST_ROWS || s.cols < SCREEN_COLS; }

void take_size(Display& d, TerminalSize size) {
  d.size = size;
  d.too_small = too_small(size);
}

void fit_options(Platform& p) {
  Display& d = p.display;
  // A 24-row terminal shows 24 of 25 grid rows; a 50-row one with a 25-row grid shows 25.
  // std::clamp needs its bounds in order, which holds as long as console.rows stays at SCREEN_ROWS
  // or more.
  d.options.rows = std::clamp(d.size.rows, LEAST_ROWS, p.console.rows);
  d.options.cols = std::max(d.size.cols, SCREEN_COLS);
}

void show_enlarge_request(Platform& p) {
  Display& d = p.display;
  std::string text = ENLARGE_REQUEST;
  text += " (";
  text += std::to_string(d.size.cols) + "x" + std::to_string(d.size.rows) + ")";
  // Wrapped where the window is narrower than the request; the program's screen never wraps.
  std::string out = "\x1b[0m\x1b[r\x1b[2J\x1b[H\x1b[?7h";
  out += d.options.sjis_output ? text : sjis_to_utf8(text);
  out += "\x1b[?7l";
  send_to_terminal(p, out);
  d.request_shown = true;
  d.term = TerminalState{};  // whatever was shown is gone
}

}  // namespace

void send_to_terminal(Platform& p, std::string_view bytes) {
  Display& d = p.display;
  const bool behind = !d.unsent.empty();
  if (behind) {
    d.unsent += bytes;
    // From here `bytes` views `unsent` itself, so the string must stay unchanged until the loop is
    // over.
    bytes = d.unsent;
  }
  size_t taken = 0;
  while (taken < bytes.size()) {
    const int n = p.machine->write_terminal(reinterpret_cast<const uint8_t*>(bytes.data() + taken),
                                            static_cast<int>(bytes.size() - taken));
    if (n < 0) {  // the terminal is gone: nothing more can reach it
      d.unsent.clear();
      d.term.valid = false;
      return;
    }
    // The terminal takes no more for now; the rest stays in `unsent` for the next call.
    if (n == 0) break;
    taken += static_cast<size_t>(n);
  }
  if (behind) d.unsent.erase(0, taken);
  else d.unsent.assign(bytes.substr(taken));
}

void display_start(Platform& p) {
  Display& d = p.display;
  const TerminalCaps caps = p.machine->terminal_caps();
  d.options.synchronized_output = caps.synchronized_output;
  d.options.sjis_output = caps.sjis_codeset;
  d.options.ambiguous_wide = caps.ambiguous_wide;
  std::string amb;
  if (p.machine->getenv("CHAT_AMBIGUOUS", amb)) {
    if (amb == "wide") d.options.ambiguous_wide = true;
    if (amb == "narrow") d.options.ambiguous_wide = false;
  }
  take_size(d, p.machine->terminal_size());
  d.request_shown = false;
  d.term = TerminalState{};
  d.unsent.clear();
  d.started = true;
}

void present(Platform& p) {
  if (!p.machine) return;
  Display& d = p.display;
  if (!d.started) display_start(p);
  if (!d.unsent.empty()) {
    // An empty send adds nothing and only retries the leftover bytes.
    send_to_terminal(p, {});
    if (!d.unsent.empty()) return;  // frames wait until the terminal took the last one
  }
  send_mouse_reporting(p);
  if (d.too_small) {
    if (!d.request_shown) show_enlarge_request(p);
    return;
  }
  if (d.term.valid && !p.console.changed) return;
  fit_options(p);
  render_frame_into(d.term, p.console, d.options, d.frame);
  // Rendering has already updated `term`, so the grid counts as sent even if part of the frame
  // ends up waiting in `unsent`.
  frame_sent(p.console);
  if (!d.frame.empty()) send_to_terminal(p, d.frame);
}

void repaint(Platform& p) {
  p.display.term.valid = false;
  p.display.request_shown = false;
  present(p);
}

int rows_for_terminal(Platform& p) {
  if (!p.machine) return SCREEN_ROWS;
  Display& d = p.display;
  if (!d.started) display_start(p);
  return std::clamp(d.size.rows, SCREEN_ROWS, MAX_SCREEN_ROWS);
}

void handle_resize(Platform& p) {
  if (!p.machine) return;
  Display& d = p.display;
  if (!d.started) display_start(p);
  take_size(d, p.machine->terminal_size());
  d.request_shown = false;
  d.resized = true;
  d.term.valid = false;  // a resize may reflow or clear the screen: send everything
  present(p);
}

}  // namespace chat3
