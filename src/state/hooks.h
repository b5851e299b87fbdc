// What the waits of the screen level serve from the levels above it. The program installs
// these at start-up; a hook left empty is not served (a test that runs without the program).
#pragma once

namespace chat3 {

struct RunState;
struct MouseEvent;

struct ServingHooks {
  void (*poll_line)(RunState&) = nullptr;     // one received character into the line under way
  void (*time_tick)(RunState&) = nullptr;     // the time records and the elapsed time
  void (*flush_log)(RunState&) = nullptr;     // the log buffer to its file before a wait
  void (*dispatch_key)(RunState&) = nullptr;  // current_key to its function
  // Pointer movement and buttons to what they do in the keyboard mode.
  void (*route_mouse)(RunState&, const MouseEvent&) = nullptr;
};

}  // namespace chat3
