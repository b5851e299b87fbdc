/*
 * Lets the member menus start from the run state alone: each function builds a Screen and calls
 * the same-named overload with the member records and key table. The extra parameters pick the
 * overload, so no call here recurses.
 */
#include "app/adapters_members.h"

#include "members/highlight.h"
#include "members/member_list.h"
#include "members/user_list.h"
#include "app/run_state.h"

namespace chat3 {

void highlight_menu_function(RunState& rs) {
  Screen s = screen_of(rs);
  highlight_menu_function(rs.members, s, rs.env, rs.keys.key_table);
}

void select_member_function(RunState& rs) {
  Screen s = screen_of(rs);
  select_member_function(rs.members, s, rs.keys.key_table);
}

void member_menu_function(RunState& rs) {
  Screen s = screen_of(rs);
  member_menu_function(rs.members, s, rs.env, rs.keys.key_table, rs.line.offline);
}

void id_select_function(RunState& rs) {
  Screen s = screen_of(rs);
  id_select_function(rs.members, s, rs.keys.key_table, rs.line.offline);
}

}  // namespace chat3
