// The pop-up list chooser, the option chooser and the placement of pop-ups.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace chat3 {

struct Platform;

struct Screen;
struct ChooserState;

// The key table of the key file, slot 1 to 20 the PF keys: which function each key carries.
using KeyTableView = std::span<const uint8_t>;

constexpr uint8_t CHOOSER_CURSOR_ATTR = 0x6F;
constexpr int CHOOSER_IDLE_SECONDS = 20;

void begin_chooser(Screen& screen, std::string_view title, int row, int col);
void add_item(Screen& screen, std::string_view text);
// Shows the list with the cursor on item `initial` (1-based; 0 none); true when an item was
// chosen.
bool run_chooser(Screen& screen, int initial);
// run_chooser in its three steps: draw and take the keyboard (false: no items), one pass of
// the wait (a key, the mouse, the idle limit), and close (true when an item was chosen).
bool open_chooser(Screen& screen, int initial);
void chooser_pass(Screen& screen);
bool close_chooser(Screen& screen);
int chosen_index(const ChooserState& chooser);
std::string_view chosen_text(const ChooserState& chooser);  // without the letter prefix

// Options are blank-separated words, "_" shows as a blank; 0 when cancelled or empty.
int choose_option(Screen& screen, std::string_view options, std::string_view title, int row, int col,
                  int initial);

// The first PF key (1 to 20) carrying a function, 0 when none does.
int function_label(KeyTableView key_table, int function);
// Row 24 and the column of that key's label; column 70 when no key carries it.
std::pair<int, int> popup_position(const Platform& p, KeyTableView key_table, int function);
void show_auto_assign_label(Screen& screen, KeyTableView key_table);

// The chooser's own functions (its function table).
void chooser_next_page(Screen& screen);
void chooser_previous_page(Screen& screen);
void chooser_cursor_up(Screen& screen);
void chooser_cursor_down(Screen& screen);
void chooser_choose(Screen& screen);
void chooser_cancel(Screen& screen);
// Puts the cursor on the page row at screen row `screen_row`, kept within the page (the
// pointer moving over the list).
void chooser_point_row(Screen& screen, int screen_row);

}  // namespace chat3
