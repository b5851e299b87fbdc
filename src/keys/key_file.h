// The key-definition file CHAT3.KEY.
#pragma once
#include <string_view>

#include "keys/key_state.h"
#include "screen/screen.h"

namespace chat3 {

constexpr int KEY_NAME_BYTES = 10;

// The slot a key name stands for, 0 when the name is not valid. A two-stroke name takes a
// prefix entry and marks its control key as a prefix, as defining it does.
int key_name_to_slot(KeyState& keys, std::string_view name);

// One line of the file: a definition is stored, blank lines and comments are skipped.
// A line that cannot be understood throws FatalError.
void apply_key_line(KeyState& keys, Screen& screen, std::string_view line);

// Reads program_dir + "CHAT3.KEY" into the key table, the prefix keys and the labels;
// throws FatalError when the file is missing, wrong, or leaves quit (45) unbound.
void load_key_definitions(KeyState& keys, Screen& screen, std::string_view program_dir);

}  // namespace chat3
