// Highlighted handles: the test applied to each speaker and the menu of function 23.
#pragma once
#include <span>
#include <string_view>

#include "base/text.h"
#include "members/members_state.h"
#include "screen/chooser.h"
#include "screen/screen.h"

namespace chat3 {

// The speaker field is not empty and equals one of the registered handles (empty: free)
// over its full width.
bool is_highlighted(std::span<const Text<20>> highlights, std::string_view speaker);
// Function 23 "強調表示": register, delete, clear, and the mention setting.
// The mention setting is written into `env`.
void highlight_menu_function(MembersState& m, Screen& screen, Environment& env, KeyTableView key_table);

}  // namespace chat3
