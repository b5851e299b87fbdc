// TEMPORARY stand-ins for operations of other subsystems that have not landed yet.
// Each one goes as soon as the real operation is in the tree.
#pragma once
#include "app/run_state.h"

namespace chat3 {
namespace {

// incoming/received.h
inline void handle_received_line_standin(RunState& rs) { rs.incoming.incoming_line.clear(); }
// files/log.h
inline void time_tick_standin(RunState&) {}
inline void flush_log_standin(RunState&) {}
// windows: the two-button switch between the single display area and the member windows
inline void toggle_single_area_standin(RunState&) {}

}  // namespace
}  // namespace chat3
