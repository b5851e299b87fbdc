// Function 31: asking the service for its user list.
#pragma once

namespace chat3 {

struct RunState;

// "/U", "/U 1", "/U 2" or a typed variant goes out, and the list it brings is captured.
void user_list_function(RunState& rs);

}  // namespace chat3
