// Turning keys into functions: the key table and the three function tables.
#pragma once
#include "base/text.h"

namespace chat3 {

struct RunState;

using Operation = void (*)(RunState&);

// Codes the special keys deliver once install_key_strings has run.
constexpr KeyCode PF_FIRST = 0x8841;   // PF1; PF10 is 0x884A
constexpr KeyCode PF_LAST = 0x8854;    // highest code taken as a PF key
constexpr KeyCode EDIT_KEY_FIRST = 0x8855;  // page up .. end: slots 21 to 29
constexpr KeyCode EDIT_KEY_LAST = 0x885D;
constexpr int PREFIX_WAIT_MS = 5000;

// 'A', 'a' and Ctrl-A give 1 ... '_' gives 31; 0 for two-byte codes, bytes >= 128
// and characters whose low five bits are 0.
int control_letter(KeyCode x);

// The base slot of prefix entry 1 to 3 (62, 94, 126).
constexpr int prefix_base(int entry) { return 62 + 32 * (entry - 1); }

// Runs the function bound to rs.current_key; current_key is 0 afterwards when consumed.
void dispatch_key(RunState& rs);
// Runs the function of a slot through the table of rs.keyboard_mode.
void run_slot(RunState& rs, int slot);

// The operation function f runs in each keyboard context (nullptr: consumes the key only).
Operation main_function(int f);
Operation field_function(int f);
Operation chooser_function(int f);

}  // namespace chat3
