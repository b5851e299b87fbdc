// Function 30: the input line run as a command on the plain console, the chat screen put
// aside meanwhile and brought back as it was.
#pragma once
#include <string_view>

#include "commands/commands_state.h"
#include "screen/screen.h"

namespace chat3 {

struct DiskState;
struct FilesState;

void run_shell_command_function(CommandsState& c, FilesState& files, DiskState& disk, Screen& screen,
                                std::string_view environment_dir);

}  // namespace chat3
