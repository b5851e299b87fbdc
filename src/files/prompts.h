// The directory prompt, the file prompt and the file chooser.
#pragma once
#include <string_view>

#include "base/text.h"

namespace chat3 {

struct RunState;

struct PathAnswer {
  Text<80> path;
  bool accepted = false;  // false: Escape or a cancelled chooser; nothing changed
};

PathAnswer path_prompt(RunState& rs, std::string_view title, std::string_view current);
// `extension` (".SEL") is added to a name without one; the file must exist.
PathAnswer file_prompt(RunState& rs, std::string_view title, std::string_view current,
                       std::string_view extension);
// Walks directories and drives from where it was left; (row, col) from popup_position.
PathAnswer file_chooser(RunState& rs, int row, int col);

}  // namespace chat3
