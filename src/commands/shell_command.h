// Function 30: the input line run as a command on the plain console, the chat screen put
// aside meanwhile and brought back as it was.
#pragma once

namespace chat3 {

struct RunState;

void run_shell_command_function(RunState& rs);

}  // namespace chat3
