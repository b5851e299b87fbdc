// The member-window layout as far as the received lines need it: the window count, the
// member registrations and the routing of a speaker to its registration.
#pragma once
#include <string_view>

namespace chat3 {

struct RunState;

// 1, 2, 3, 5 or 7; anything else is fatal ("ウインド数エラー").
void set_window_count(RunState& rs, int n);
int window_count(const RunState& rs);
bool is_single_area(const RunState& rs);
// Member registrations 1 to 20 emptied; the windows for everybody else keep their text.
void clear_member_entries(RunState& rs);
// The registration slot (1 to 20) of a speaker, a free one taken for a new speaker when
// `may_register`; 0 for no speaker or no registration.
int route_speaker(RunState& rs, std::string_view speaker, bool may_register);
// Shows the current received line in the windows of a slot (0: everybody else).
void show_in_windows(RunState& rs, int slot);

}  // namespace chat3
