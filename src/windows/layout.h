// The member-window layout: the geometry of each window count, the entries and their
// histories, and the drawing of titles and windows.
#pragma once
#include <string_view>

#include "screen/geometry.h"
#include "screen/screen.h"
#include "windows/windows_state.h"
#include "windows/layouts.h"

namespace chat3 {

// The geometry of a window count in an area of `area_rows` rows, pure. A count other than 1,
// 2, 3, 5 and 7 has height 0.
int height_for_count(int count, int area_rows);
int window_top(int count, int area_rows, int w);  // the title row of window w
// The rows below the title, the last window's ending on the area's last row; the whole area
// for the single display area.
int text_rows(int count, int area_rows, int w);
// The entry for everybody else of a layout (21 to 24); 0 for the single display area.
int others_entry(int count);
int shown_entry(int count, int w);
bool entry_visible(int count, int e);

// 1, 2, 3, 5 or 7; anything else is fatal ("ウインド数エラー").
void set_window_count(WindowsState& ws, int n);
int window_count(const WindowsState& ws);
bool is_single_area(const WindowsState& ws);

WindowEntry& window_entry(WindowsState& ws, int e);  // e from 1 to 25
const WindowEntry& window_entry(const WindowsState& ws, int e);
void clear_entry(WindowsState& ws, int e);
// Member registrations 1 to 20 emptied and the marker forgotten; the windows for everybody
// else keep their text.
void clear_member_entries(WindowsState& ws);
void clear_other_entries(WindowsState& ws);
// The newest of the kept lines; a text over 80 bytes changes nothing.
void add_history(WindowEntry& entry, std::string_view text);

// The title row of window w: its handle in reverse white, or "その他大勢 " for the last window.
void draw_title(const WindowsState& ws, Screen& screen, int w);
// Window w afresh with the newest lines of its entry, at the screen's rows in use.
void draw_window(WindowsState& ws, Screen& screen, int w);
// Every window afresh at the screen's rows in use, without the marker; nothing in the single
// display area.
void redraw_windows(WindowsState& ws, Screen& screen);

}  // namespace chat3
