// The one place the program waits above the platform. Every wait makes its passes through
// serve_and_wait and names what a pass serves while it waits; what lives above the screen
// level (the line, the clock, the log) is reached through the hooks of the screen record.
#pragma once
#include <cstdint>

#include "base/text.h"

namespace chat3 {

struct Screen;
struct ScreenState;

enum class LineService : uint8_t {
  none,
  take_or_wait,   // what was received, up to the end of one line; a pass that took some does not wait
  take_and_wait,  // what was received, up to the end of one line, then the wait
};

// What one pass serves, in this order, before it waits.
struct Serving {
  bool pointer = false;  // the mouse pointer is shown
  bool shift = false;    // the label row follows Shift
  bool mouse = false;    // pointer movement and buttons, routed by the keyboard mode
  // Looked at after the mouse: when it holds, the pass ends there, without serving or waiting.
  bool (*ended)(const ScreenState&) = nullptr;
  LineService line = LineService::none;
  bool line_loss = false;  // a line to the service that went away is told, once
  bool clock = false;   // the time records and the elapsed time
  bool breaks = false;  // Ctrl-Break: two beeps
  bool log = false;     // before the wait, the log buffer to its file
  // First of all: the screen's rows follow a terminal that changed its size, where nothing
  // on screen holds rows it saved (no box, no chooser).
  bool relayout = false;
};

// When the wait of a pass ends at the latest (a key, a line byte or a signal end it sooner).
struct Deadline {
  int64_t at_ms = -1;  // monotonic ms; < 0: only the platform's own wake-ups (the clock, when shown)
  int after_ms = -1;   // when >= 0: this long from the moment the pass begins to wait

  static Deadline at(int64_t ms) { return {ms, -1}; }
  static Deadline after(int ms) { return {-1, ms}; }
};

// One pass: serves what `what` names, then waits until `until`.
void serve_and_wait(Screen& screen, const Serving& what, Deadline until = {});
// Waits for one key with nothing served meanwhile: what arrives on the line waits in its ring.
KeyCode wait_for_key(Screen& screen);

}  // namespace chat3
