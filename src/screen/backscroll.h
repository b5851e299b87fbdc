// The backscroll: a ring of 80-column lines with a marker after the newest, its view over
// the upper rows of the display area, the search, and the walk used for the backlog copy.
#pragma once
#include <string_view>

#include "base/text.h"

namespace chat3 {

struct Screen;
struct BackscrollState;

constexpr int LINE_TEXT = 80;
constexpr int SLOT_BYTES = 82;
constexpr int MIN_SLOTS = 25;
constexpr int PAGE = 12;

using BackscrollText = Text<LINE_TEXT>;

// max(backlog_lines, 25) slots, else the largest free block of at least 25 slots; fatal
// ("メモリ不足で起動できません。") when not even that is free.
void reserve_backscroll(Screen& screen);
void release_backscroll(Screen& screen);
// The display area's last row: "backscroll = " and the number of slots.
void show_backscroll_size(Screen& screen);
// A text of at most 80 bytes into the ring; the marker follows it.
void store_line(Screen& screen, uint8_t attr, std::string_view text);

// Slot contents (0-based slot numbers), for the view and for tests.
std::string_view slot_text(const BackscrollState& backscroll, int slot);
uint8_t slot_attr(const BackscrollState& backscroll, int slot);
int next_slot(const BackscrollState& backscroll, int slot);
int prev_slot(const BackscrollState& backscroll, int slot);

// The view. Each opens the view first when none is open.
void line_back(Screen& screen);
void line_forward(Screen& screen);
void page_back(Screen& screen);     // 12 lines; the left mouse button over the view's upper half
void page_forward(Screen& screen);  // over its lower half and the separator
void view_start(Screen& screen);
void view_end(Screen& screen);
// The display area redrawn from the ring; no view.
void leave_view(Screen& screen);
// Drawn anew from the ring after the screen's rows changed: the whole display area with its
// newest lines; the rows below an open view with the newest lines; the backscroll view from
// its top line, its separator and the live rows below.
void redraw_display_area(Screen& screen);
void redraw_live_rows(Screen& screen);
void redraw_backscroll_view(Screen& screen);

// Searches older lines from above the view's top (or from the newest); Escape abandons.
bool search_backscroll(Screen& screen, std::string_view text);
void show_found_line(Screen& screen);
// The line on row 1 of the view (of the display area when no view is open), trailing
// blanks removed.
BackscrollText view_top_line(Screen& screen);

// The backlog walk: oldest non-empty line first, up to the newest; never the marker.
bool has_stored_lines(Screen& screen);
bool next_stored_line(Screen& screen, BackscrollText& line);

// A service's answer to a command: "|", later "[", later still "]".
bool is_command_text(std::string_view text);
// Command responses are never copied into the input line.
bool is_command_response(std::string_view text);

}  // namespace chat3
