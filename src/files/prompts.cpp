#include "files/prompts.h"

#include "state/run_state.h"

namespace chat3 {

// TEMPORARY stand-ins until the prompts and the file chooser are built: every one answers as
// if the user had cancelled it.
PathAnswer path_prompt(RunState&, std::string_view, std::string_view) { return {}; }

PathAnswer file_prompt(RunState&, std::string_view, std::string_view, std::string_view) { return {}; }

PathAnswer file_chooser(RunState&, int, int) { return {}; }

}  // namespace chat3
