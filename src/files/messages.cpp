#include "files/messages.h"

#include "state/run_state.h"

namespace chat3 {

// TEMPORARY stand-ins until the registered messages and the selection file are built: the run
// has no registered messages and no selection lines; CHAT.MES and the selection file are
// neither read nor written.
void load_messages(RunState&) {}

void save_messages(RunState&) {}

void load_selection_file(RunState&) {}

}  // namespace chat3
