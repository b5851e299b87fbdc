// Line steps over the file of the file view, shared by the view and the file sender.
#pragma once
#include "platform/files.h"

namespace chat3 {

struct RunState;

// A file view is open on a file.
bool file_shown(const RunState& rs);
// The next line after the file position; false at the end of the file. A line too long to
// hand out counts as a line without text, so that counted steps back meet the same lines.
bool next_view_line(RunState& rs, LineText& line);
// The line before the file position, the position moving before it; false at the start.
bool previous_view_line(RunState& rs, LineText& line);
void move_back_lines(RunState& rs, int n);
// The file position before the top line shown.
void stand_before_top(RunState& rs);

}  // namespace chat3
