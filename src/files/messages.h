// The selection file and the registered messages (CHAT.MES): ready-made lines the user types
// with a chooser.
#pragma once
#include <string_view>

#include "base/text.h"
#include "state/files.h"

namespace chat3 {

struct RunState;

void load_messages(RunState& rs);
// Replaces CHAT.MES only by a whole new file; nothing is written while no message is held.
void save_messages(RunState& rs);
// Reads the selection file again when it changed since it was read.
void load_selection_file(RunState& rs);
// Reads the selection file whatever its stamp (its name was given anew).
void reread_selection_file(RunState& rs);

// Function 26: a selection line typed into the input line, its escapes applied.
void choose_selection_function(RunState& rs);
// Function 27: the input line joins the registered messages.
void register_message_function(RunState& rs);
// Function 28: a registered message typed into the input line as it stands.
void choose_message_function(RunState& rs);

// A line of a file or the input line as an entry: trailing blanks removed, cut to 73
// columns; empty when nothing is left.
EntryText entry_from_line(std::string_view line);
// Appends an entry; when the list is full the oldest one makes room. The cursor goes to it.
template <int SLOTS>
void add_entry(EntryList<SLOTS>& list, const EntryText& entry);
// The keys a selection entry types: "\" takes the next character as it is, "%" is Enter
// (13) and "^" Escape (27); at most 80 bytes.
Text<80> selection_keys(std::string_view entry);

}  // namespace chat3
