// The quit confirmation (function 45).
#pragma once

#include "screen/chooser.h"
#include "screen/screen.h"

namespace chat3 {

// Asks "確　認" above the quit label; true when the user confirms.
bool confirm_quit(Screen& screen, KeyTableView key_table);

}  // namespace chat3
