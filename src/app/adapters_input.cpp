/*
 * Gives the run its operations for the user list and for switching and holding the input line,
 * passing each same-named overload the records it works on.
 */
#include "app/adapters_input.h"

#include "input/input_line.h"
#include "input/user_list_command.h"
#include "app/run_state.h"

namespace chat3 {

void user_list_function(RunState& rs) {
  Screen s = screen_of(rs);
  user_list_function(rs.input, rs.incoming, rs.line, rs.members, s, rs.keys.key_table);
}

void switch_line(RunState& rs) {
  Screen s = screen_of(rs);
  switch_line(rs.input, s);
}

bool hold_input_line(RunState& rs) {
  Screen s = screen_of(rs);
  return hold_input_line(rs.line, s);
}

}  // namespace chat3
