// Received lines into the member windows: the speaker's registration, the line in its window
// and in the windows for everybody else, the utterance marker.
#pragma once
#include <string_view>

#include "screen/screen.h"
#include "windows/windows_state.h"

namespace chat3 {

constexpr int WINDOW_PIECE_COLUMNS = 78;  // a row of a window: the marker, then 78 columns

// The registration slot (1 to 20) of a speaker, a free one taken for a new speaker when
// `may_register` (its title drawn at once when it has a window); 0 for no speaker or no
// registration.
int route_speaker(WindowsState& ws, Screen& screen, std::string_view speaker, bool may_register);

// The entries for everybody else (24, 23, 22, 21 in that order) that also keep a line of
// `slot` (0: no registration): those of the layouts in which the slot has no window.
int others_depth(int slot);  // how many of them after 24; -1 for none at all

// A line into the entries and windows of `slot` (0: everybody else): the text without the
// speaker into the slot's own entry, the whole line into the entries for everybody else;
// `new_utterance` puts the marker on its first row.
void show_line_in_windows(WindowsState& ws, Screen& screen, int slot, std::string_view whole_line,
                          std::string_view text, bool new_utterance);

// One piece into entry e, and into its window when the layout shows it.
void put_in_entry(WindowsState& ws, Screen& screen, std::string_view piece, int e, bool new_utterance);
// One piece on the next row of window w, scrolling the window when it is full.
void write_window_row(WindowsState& ws, Screen& screen, std::string_view piece, int w, bool new_utterance);

}  // namespace chat3
