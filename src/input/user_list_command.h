// Function 31: asking the service for its user list.
#pragma once
#include "incoming/incoming_state.h"
#include "input/input_state.h"
#include "line/line_state.h"
#include "members/members_state.h"
#include "screen/chooser.h"
#include "screen/screen.h"

namespace chat3 {

// "/U", "/U 1", "/U 2" or a typed variant goes out, and the list it brings is captured.
void user_list_function(InputState& input, IncomingState& in, LineState& line, MembersState& members, Screen& screen,
                        KeyTableView key_table);

}  // namespace chat3
