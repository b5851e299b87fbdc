// The file view and the shell command over the run: each hands over the records it needs.
#pragma once

namespace chat3 {

struct RunState;
struct ViewOperations;

void choose_file_function(RunState& rs);        // 14
void send_file_function(RunState& rs);          // 15
void help_function(RunState& rs);               // 29
void run_shell_command_function(RunState& rs);  // 30

// The file view's entry of the view table (16 to 22 while a file is shown); its context is
// the run state the hooks are installed with.
const ViewOperations& file_view_operations();

}  // namespace chat3
