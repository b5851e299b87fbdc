// TEMPORARY stand-ins for operations of other subsystems that have not landed yet.
// Each one goes as soon as the real operation is in the tree.
#pragma once
#include "app/run_state.h"

namespace chat3 {
namespace {

// files/pointer.h
inline void hide_pointer_standin(RunState&) {}
inline void show_pointer_standin(RunState&) {}
inline void reset_mouse_input_standin(RunState&) {}
inline void mouse_poll_standin(RunState&) {}
// screen/labels.h
inline void track_shift_standin(RunState&) {}
// incoming/assembly.h
inline void poll_line_standin(RunState& rs) { recv_char(rs.platform); }
// files/log.h
inline void time_tick_standin(RunState&) {}
inline void flush_log_standin(RunState&) {}
// screen/backscroll.h
inline void view_close_standin(RunState& rs) { rs.view_mode = 0; }
inline void view_start_standin(RunState&) {}
inline void view_end_standin(RunState&) {}
inline void page_back_standin(RunState&) {}
inline void page_forward_standin(RunState&) {}
// windows/windows.h
inline void toggle_single_area_standin(RunState&) {}
// keys/dispatch.h
inline void dispatch_key_standin(RunState&) {}
// screen/popups.h
inline void flush_typeahead_standin(RunState& rs) {
  int empty_polls = 0;
  KeyCode k = 0;
  while (empty_polls < 4) empty_polls = poll_key(rs.platform, k) ? 0 : empty_polls + 1;
}

}  // namespace
}  // namespace chat3
