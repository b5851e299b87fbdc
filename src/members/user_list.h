// The user-list capture. Until the user-list commands exist this takes no part in a line.
#pragma once
#include <string_view>

namespace chat3 {

struct RunState;

// Sees every raw received line first; acts only while a user list is being collected.
// For now no user list is ever collected, so it does nothing: the user-list work fills it in.
void capture_user_list(RunState& rs, std::string_view line);

}  // namespace chat3
