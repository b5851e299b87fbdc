// Sending the grid to the terminal: the smallest update, never blocking.
#pragma once
#include <cstdint>
#include <string>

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
};

struct RenderOptions {
  bool ambiguous_wide = false;
  bool sjis_output = false;
  bool synchronized_output = false;
};

// The bytes that turn `term` into the grid (and the cursor) and `term` updated to match.
// Pure: tested without a terminal.
std::string render_frame(TerminalState& term, const Console& console, const RenderOptions& opt);

struct Display {
  TerminalState term;
  RenderOptions options;
  std::string unsent;  // bytes of a frame the terminal has not taken yet
  bool started = false;
  bool too_small = false;
  TerminalSize size;
};

void present(Platform& p);          // send what changed, without blocking
void repaint(Platform& p);          // forget what the terminal shows, send everything
void handle_resize(Platform& p);

}  // namespace chat3
