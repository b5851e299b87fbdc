// Turning keys into functions: the three function tables, one for each keyboard mode.
#pragma once
#include "app/run_state.h"

namespace chat3 {

using Operation = void (*)(RunState&);

// A function of the screen level as an entry of the tables.
template <void (*F)(Screen&)>
void on_screen(RunState& rs) {
  F(screen_of(rs));
}

// Runs the function bound to rs.screen.current_key; current_key is 0 afterwards when consumed.
void dispatch_key(RunState& rs);
// Runs the function of a slot through the table of rs.screen.keyboard_mode.
void run_slot(RunState& rs, int slot);

// The operation function f runs in each keyboard context (nullptr: consumes the key only).
Operation main_function(int f);
Operation field_function(int f);
Operation chooser_function(int f);

}  // namespace chat3
