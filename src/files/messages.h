// The selection file and the registered messages (CHAT.MES).
#pragma once

namespace chat3 {

struct RunState;

void load_messages(RunState& rs);
void save_messages(RunState& rs);
// Reads the selection file again when it changed since it was read.
void load_selection_file(RunState& rs);

}  // namespace chat3
