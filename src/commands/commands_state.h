// The file view and the shell command.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct CommandsState {
  int view_file = -1;           // the file shown in the file view; -1 when none is open
  bool reopen_chooser = false;  // the file view came from the file chooser, which comes back on close
  int lines_shown = 0;          // rows 1 to 14 that hold a line of the file
  // The file position stands before the top line shown (true) or after the last (false).
  bool at_top = false;
};

}  // namespace chat3
