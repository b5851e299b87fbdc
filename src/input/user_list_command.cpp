#include "input/user_list_command.h"

#include "input/sending.h"
#include "members/user_list.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {

void user_list_function(RunState& rs) {
  UserListCommand command;
  Screen s = screen_of(rs);
  if (!choose_user_list_command(s, rs.keys.key_table, command)) return;
  // Awaited before it goes out: the list may begin while the echo is still coming in.
  expect_user_list(rs.members);
  send_line_to_service(rs, command.view());
}

}  // namespace chat3
