// The pop-up list chooser, the option chooser and the placement of pop-ups.
#pragma once
#include <string_view>
#include <utility>

namespace chat3 {

struct RunState;

constexpr uint8_t CHOOSER_CURSOR_ATTR = 0x6F;
constexpr int CHOOSER_IDLE_SECONDS = 20;

void begin_chooser(RunState& rs, std::string_view title, int row, int col);
void add_item(RunState& rs, std::string_view text);
// Shows the list with the cursor on item `initial` (1-based; 0 none); true when an item was
// chosen.
bool run_chooser(RunState& rs, int initial);
// run_chooser in its three steps: draw and take the keyboard (false: no items), one pass of
// the wait (a key, the mouse, the idle limit), and close (true when an item was chosen).
bool open_chooser(RunState& rs, int initial);
void chooser_pass(RunState& rs);
bool close_chooser(RunState& rs);
int chosen_index(const RunState& rs);
std::string_view chosen_text(const RunState& rs);  // without the letter prefix

// Options are blank-separated words, "_" shows as a blank; 0 when cancelled or empty.
int choose_option(RunState& rs, std::string_view options, std::string_view title, int row, int col,
                  int initial);

// The first PF key (1 to 20) carrying a function, 0 when none does.
int function_label(const RunState& rs, int function);
// Row 24 and the column of that key's label; column 70 when no key carries it.
std::pair<int, int> popup_position(const RunState& rs, int function);
void show_auto_assign_label(RunState& rs);

// The chooser's own functions (its function table).
void chooser_next_page(RunState& rs);
void chooser_previous_page(RunState& rs);
void chooser_cursor_up(RunState& rs);
void chooser_cursor_down(RunState& rs);
void chooser_choose(RunState& rs);
void chooser_cancel(RunState& rs);
// Puts the cursor on the page row at screen row `screen_row`, kept within the page (the
// pointer moving over the list).
void chooser_point_row(RunState& rs, int screen_row);

}  // namespace chat3
