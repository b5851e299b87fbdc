// Highlighted handles: the test applied to each speaker and the menu of function 23.
#pragma once
#include <string_view>

namespace chat3 {

struct RunState;

// The speaker field is not empty and equals one of the registered handles over its full width.
bool is_highlighted(const RunState& rs, std::string_view speaker);
// Function 23 "強調表示": register, delete, clear, and the mention setting.
void highlight_menu_function(RunState& rs);

}  // namespace chat3
