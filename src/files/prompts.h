// The directory prompt, the file prompt and the file chooser.
#pragma once
#include <string_view>

#include "base/text.h"
#include "disk/disk_state.h"
#include "files/files_state.h"
#include "screen/screen.h"

namespace chat3 {

struct PathAnswer {
  Text<80> path;
  bool accepted = false;  // false: Escape or a cancelled chooser; nothing changed
};

PathAnswer path_prompt(DiskState& d, Screen& screen, std::string_view title, std::string_view current);
// `extension` (".SEL") is added to a name without one; the file must exist.
PathAnswer file_prompt(DiskState& d, Screen& screen, std::string_view title, std::string_view current,
                       std::string_view extension);
// Walks directories and drives from where it was left, first from `program_dir`; (row, col)
// from popup_position.
PathAnswer file_chooser(FileChooserState& fc, DiskState& d, Screen& screen, std::string_view program_dir, int row,
                        int col);

}  // namespace chat3
