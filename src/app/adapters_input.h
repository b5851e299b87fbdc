// The input functions as the run's operations and hooks: each hands over the records it needs.
#pragma once

namespace chat3 {

struct RunState;

void user_list_function(RunState& rs);  // 31
void switch_line(RunState& rs);         // 46
bool hold_input_line(RunState& rs);

}  // namespace chat3
