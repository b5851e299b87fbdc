// The settings functions as the run's operations: the menu reaches the records its items
// change, and its handle pattern item comes back here to the incoming lines.
#pragma once
#include "settings/settings_menu.h"

namespace chat3 {

struct RunState;

SettingsMenuRecords settings_menu_of(RunState& rs);

void settings_menu_function(RunState& rs);  // 36
void reconnect_function(RunState& rs);      // 47: the line that went away made again
void quit_function(RunState& rs);           // 45: sets quit_requested or clears it

}  // namespace chat3
