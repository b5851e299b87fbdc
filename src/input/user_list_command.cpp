#include "input/user_list_command.h"

#include "input/sending.h"
#include "members/user_list.h"

namespace chat3 {

void user_list_function(InputState& input, IncomingState& in, LineState& line, MembersState& members, Screen& screen,
                        KeyTableView key_table) {
  UserListCommand command;
  if (!choose_user_list_command(screen, key_table, command)) return;
  // Awaited before it goes out: the list may begin while the echo is still coming in.
  expect_user_list(members);
  send_line_to_service(input, in, line, screen, command.view());
}

}  // namespace chat3
