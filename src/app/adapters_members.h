// The member functions of the function table, over the run: each takes the members record
// and the settings and key table it works with.
#pragma once

namespace chat3 {

struct RunState;

void highlight_menu_function(RunState& rs);  // 23
void select_member_function(RunState& rs);   // 24
void member_menu_function(RunState& rs);     // 25
void id_select_function(RunState& rs);       // 32

}  // namespace chat3
