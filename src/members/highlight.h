// Highlighted handles: the test applied to each speaker and the menu of function 23.
#pragma once
#include <span>
#include <string_view>

#include "base/text.h"

namespace chat3 {

struct RunState;

// The speaker field is not empty and equals one of the registered handles (empty: free)
// over its full width.
bool is_highlighted(std::span<const Text<20>> highlights, std::string_view speaker);
// Function 23 "強調表示": register, delete, clear, and the mention setting.
void highlight_menu_function(RunState& rs);

}  // namespace chat3
