// Sending the grid to the terminal: the smallest update, never blocking.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/machine.h"

namespace chat3 {

struct Platform;

// What the terminal is known to show.
struct TerminalState {
  Grid shown{};
  bool valid = false;  // false: unknown, repaint everything
  int cursor_row = -1, cursor_col = -1;  // -1: unknown
  int attr = -1;                         // -1: unknown
  bool cursor_visible = true;
  int region_top = -1, region_bottom = -1;  // the scroll region; 0: the whole screen, -1: unknown
};

struct RenderOptions {
  bool ambiguous_wide = false;
  bool sjis_output = false;
  bool synchronized_output = false;
  int rows = SCREEN_ROWS;  // rows of the grid the terminal shows: a row below them is kept, not sent
  int cols = SCREEN_COLS;  // the terminal's columns: those right of the grid's are kept erased
};

// The bytes that turn `term` into the grid (and the cursor) and `term` updated to match. Only
// the console's changed rows are looked at: the others are taken to be shown already.
// Pure: tested without a terminal.
std::string render_frame(TerminalState& term, const Console& console, const RenderOptions& opt);
// The same into `out` (cleared first), whose room is kept from frame to frame.
void render_frame_into(TerminalState& term, const Console& console, const RenderOptions& opt, std::string& out);

struct Display {
  TerminalState term;
  RenderOptions options;
  std::string unsent;  // bytes of a frame the terminal has not taken yet
  std::string frame;   // the frame being sent, its room kept for the next
  bool started = false;
  bool too_small = false;      // smaller than 80 x 24: only a request to enlarge is shown
  bool request_shown = false;
  bool resized = false;  // the size changed since the program last fitted its rows to it
  TerminalSize size;
};

// Reads the terminal's abilities and size (CHAT_AMBIGUOUS=wide|narrow overrides the width of
// ambiguous glyphs); the next frame repaints everything. present() calls it when needed.
void display_start(Platform& p);

void present(Platform& p);          // send what changed, without blocking; coalesces while the terminal is behind
void repaint(Platform& p);          // forget what the terminal shows, send everything
void handle_resize(Platform& p);    // the terminal's size changed: repaint, or ask for 80 x 24
// Hands bytes to the terminal without waiting, behind a frame it has not taken yet so as not
// to cut into it; what it does not take waits in `unsent`.
void send_to_terminal(Platform& p, std::string_view bytes);
// The grid's rows for the terminal's size: its rows within SCREEN_ROWS .. MAX_SCREEN_ROWS (a
// 24-row terminal keeps 25, the last not shown).
int rows_for_terminal(Platform& p);

}  // namespace chat3
