// Pop-up boxes and small screen helpers: colour sets, the status box, the message box, short
// notices, the one-level row save, line fitting, key and clock helpers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace chat3 {

struct Screen;
struct PopupState;

constexpr uint8_t BUSY_ATTR = 0x2F;     // the status box, a marked label
constexpr uint8_t CURSOR_ATTR = 0x6F;   // the cursor item of a list window
constexpr uint8_t HOT_ATTR = 0xE0;      // the label under the mouse pointer
constexpr uint8_t MESSAGE_ATTR = 0x70;  // the message box, reverse white in both sets

// Colour sets. Draw green, cyan and yellow through these so that the monochrome set applies
// (it turns them into white, and their reverse forms into reverse white).
void select_monochrome_colours(Screen& screen);
uint8_t colour_attr(const PopupState& popups, uint8_t colour);   // foreground colour of the set
uint8_t reverse_attr(const PopupState& popups, uint8_t colour);  // black on that colour
void use_colour(Screen& screen, uint8_t colour);
void use_reverse(Screen& screen, uint8_t colour);
uint8_t list_colour(const PopupState& popups);  // frames and titles of list and prompt windows
// A blank box of `height` x `width` cells at (row, col) with a frame in the list colour and
// `title` in it; the inside is where the list or the field goes.
void draw_list_frame(Screen& screen, int row, int col, int height, int width, std::string_view title);

// A box for a text of `len` bytes is len + 4 columns wide and starts after column box_left.
// The longest text a box holds on 80 columns.
constexpr size_t BOX_TEXT_MAX = 74;
int box_width(int len);
int box_left(int len);

void open_status_box(Screen& screen, std::string_view text);
void close_status_box(Screen& screen);
// A status box that shows even over one already open; the one below comes back when this
// closes. What was below is kept by the caller between the two calls.
struct CoveredStatus {
  uint16_t depth = 0;
  RowCells row{};
};
CoveredStatus open_status_box_on_top(Screen& screen, std::string_view text);
void close_status_box_on_top(Screen& screen, const CoveredStatus& below);
// Bell, three rows on rows 21-23 for 1000 ms, then the rows come back; keys stay queued.
void message_box(Screen& screen, std::string_view text);
void show_pending_error(Screen& screen);
// Shows the pending error of the file services in the message box, then forgets it.
void report_pending_error(Screen& screen);
void short_notice(Screen& screen, std::string_view text);  // 500 ms
void notice_registered(Screen& screen);                    // "登録"
void notice_deleted(Screen& screen);                       // "削除"

// One saved set of rows at a time; a second save or more than 25 rows is fatal.
void reserve_screen_save(Screen& screen);
void release_screen_save(Screen& screen);
void save_rows(Screen& screen, int first, int count);
void restore_rows(Screen& screen);

// Characters from the front of text that fit into width columns (TAB to the next 8k+7,
// other controls dropped, a double-byte character never split); rest is what is left.
struct FittedLine {
  Text<256> piece;
  std::string_view rest;
};
FittedLine fit_line(std::string_view text, int width);

// Throws keys away until four polls in a row find none.
void flush_typeahead(Screen& screen);
// One poll: a waiting Escape. Another key read here is lost.
bool escape_pressed(Screen& screen);

// Waits ms (in 55 ms ticks) serving the terminal and the line; keys pressed meanwhile stay
// queued. Signals still end the wait (TerminateRequest).
void pause_ms(Screen& screen, int ms);
// The answer to Ctrl-Break: two beeps a moment apart.
void break_beeps(Screen& screen);

long seconds_now(Screen& screen);
long seconds_since(Screen& screen, long start);  // across one midnight
long seconds_between(long start, long now);    // the same, for given times

std::string two_digits(long n);
std::string_view trim_blanks(std::string_view text);  // separators at both ends removed
bool is_blank_char(KeyCode code);                     // 0x20 and 0x8140 only

void fep_on_if_enabled(Screen& screen);
void fep_off_if_enabled(Screen& screen);

}  // namespace chat3
