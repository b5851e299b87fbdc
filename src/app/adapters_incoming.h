// The incoming functions over the run: the analysis reads the input, member and line records,
// and the delivery of a line that was the user's own broadcast ends the input's wait for it,
// so these moves are made here.
#pragma once

#include "incoming/received.h"

namespace chat3 {

struct RunState;

// The context of the run as it stands; it views into rs.
LineContext line_context(const RunState& rs);
// Analyses incoming_line, delivers it and empties it.
void handle_received_line(RunState& rs);
// A line under way that has stood still is shown as a prompt, coloured as its line would be;
// the input line is masked while the prompt asks for a password or the service has turned
// its echo on since the last line ended.
void serve_prompt(RunState& rs);
// The received-line hook of the incoming record, called with the run state as its context.
void install_incoming_hooks(RunState& rs);
// The notice for the line just analysed, when it names the user or comes from a highlighted
// handle; the title after it.
void tell_about_line(RunState& rs);
// The terminal's title as the run stands.
void update_run_title(RunState& rs);

}  // namespace chat3
