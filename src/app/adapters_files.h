// The files functions as the run's operations and hooks: each hands over the records it needs.
#pragma once

namespace chat3 {

struct RunState;

void log_time_tick(RunState& rs);
void log_flush_if_idle(RunState& rs);
void choose_selection_operation(RunState& rs);
void register_message_operation(RunState& rs);
void choose_message_operation(RunState& rs);

}  // namespace chat3
