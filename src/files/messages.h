// The selection file and the registered messages (CHAT.MES): ready-made lines the user types
// with a chooser.
#pragma once
#include <string_view>

#include "base/text.h"
#include "disk/disk_state.h"
#include "files/files_state.h"
#include "screen/chooser.h"
#include "screen/screen.h"

namespace chat3 {

// CHAT.MES is in `environment_dir`.
void load_messages(FilesState& f, Platform& p, std::string_view environment_dir);
// Replaces CHAT.MES only by a whole new file; nothing is written while no message is held.
void save_messages(FilesState& f, Platform& p, std::string_view environment_dir);
// Reads the selection file again when it changed since it was read.
void load_selection_file(FilesState& f, DiskState& d, Screen& screen);
// Reads the selection file whatever its stamp (its name was given anew).
void reread_selection_file(FilesState& f, DiskState& d, Screen& screen);

// The choosers open above the function's label in `key_table`.
// Function 26: a selection line typed into the input line, its escapes applied.
void choose_selection_function(FilesState& f, Screen& screen, KeyTableView key_table);
// Function 27: the input line joins the registered messages.
void register_message_function(FilesState& f, Screen& screen);
// Function 28: a registered message typed into the input line as it stands.
void choose_message_function(FilesState& f, Screen& screen, KeyTableView key_table);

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
