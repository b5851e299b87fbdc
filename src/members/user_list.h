// The service's user list: asking for it, capturing it into the member list with the
// members' IDs, and starting a "/SEND" or "/PROF" line for a member chosen by ID.
#pragma once
#include <string_view>

#include "base/text.h"
#include "members/members_state.h"
#include "screen/chooser.h"
#include "screen/screen.h"

namespace chat3 {

using UserListCommand = Text<8>;

// Sees every raw received line first; acts only while a user list is awaited or collected.
void capture_user_list(MembersState& m, bool offline, std::string_view line);

// The command of function 31: "/U", "/U 1", "/U 2" or what the user completes after "/U "
// in a prompt box (empty when that box was cancelled). false: the user chose nothing.
bool choose_user_list_command(Screen& screen, KeyTableView key_table, UserListCommand& command);
// A user-list command is going out: its list is awaited from the next line on.
void expect_user_list(MembersState& m);

// Function 32: a member chosen by ID; "/SEND ", "/PROF " or nothing, the ID and a blank are
// typed into the input line.
void id_select_function(MembersState& m, Screen& screen, KeyTableView key_table, bool offline);

// Word n (1-based) of a line, words being runs of characters between separators; empty when
// the line has fewer words. `after` gets the byte position that follows the word.
std::string_view nth_word(std::string_view line, int n, size_t* after = nullptr);
// Eight one-byte characters the input line can hold, the last five of them digits ('NIF01111').
bool is_member_id(std::string_view word);

}  // namespace chat3
