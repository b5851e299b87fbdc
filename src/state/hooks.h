// What the screen level serves and asks of the levels above it. The program installs these
// at start-up; a hook left empty is not served (a test that runs without the program).
#pragma once

namespace chat3 {

struct RunState;
struct MouseEvent;
struct ViewOperations;

struct ServingHooks {
  bool (*poll_line)(RunState&) = nullptr;     // received bytes into the line, one line at most; false when none
  // The line to the service went away: says so the first time; true when it did.
  bool (*notice_line_loss)(RunState&) = nullptr;
  void (*time_tick)(RunState&) = nullptr;     // the time records and the elapsed time
  void (*flush_log)(RunState&) = nullptr;     // the log buffer to its file before a wait
  void (*dispatch_key)(RunState&) = nullptr;  // current_key to its function
  // Pointer movement and buttons to what they do in the keyboard mode.
  void (*route_mouse)(RunState&, const MouseEvent&) = nullptr;
  // Enter in the input line: true when the line must stay in the editor (it cannot go out,
  // the user has been told; the key is consumed).
  bool (*hold_input_line)(RunState&) = nullptr;
  // A view is about to open over the display area: the member windows make way for the
  // single display area. Called only when no view is open.
  void (*give_way_to_single_area)(RunState&) = nullptr;
  // A view has closed: the member-window layout in use before it opened comes back.
  void (*restore_layout)(RunState&) = nullptr;
  // The file view's operations, which live above the screen level; none: a file view left
  // open only closes.
  const ViewOperations* file_view = nullptr;
};

}  // namespace chat3
