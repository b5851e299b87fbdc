// Line steps over the file of the file view, shared by the view and the file sender.
#pragma once
#include "commands/commands_state.h"
#include "platform/files.h"
#include "screen/screen_state.h"

namespace chat3 {

// A file view is open on a file.
bool file_shown(const CommandsState& c, const ScreenState& screen);
// The next line after the file position; false at the end of the file. A line too long to
// hand out counts as a line without text, so that counted steps back meet the same lines.
bool next_view_line(CommandsState& c, Platform& p, LineText& line);
// The line before the file position, the position moving before it; false at the start.
bool previous_view_line(CommandsState& c, Platform& p, LineText& line);
void move_back_lines(CommandsState& c, Platform& p, int n);
// The file position before the top line shown.
void stand_before_top(CommandsState& c, Platform& p);

}  // namespace chat3
