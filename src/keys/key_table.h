// The key table's slots: which slot a key stands for.
#pragma once
#include "base/text.h"
#include "keys/key_state.h"
#include "screen/screen.h"

namespace chat3 {

// Codes the special keys deliver once install_key_strings has run.
constexpr KeyCode PF_FIRST = 0x8841;   // PF1; PF10 is 0x884A
constexpr KeyCode PF_LAST = 0x8854;    // highest code taken as a PF key
constexpr KeyCode EDIT_KEY_FIRST = 0x8855;  // page up .. end: slots 21 to 29
constexpr KeyCode EDIT_KEY_LAST = 0x885D;
constexpr int PREFIX_WAIT_MS = 5000;
constexpr int FUNCTION_COUNT = 47;  // the functions a key can be bound to: 1 to 47

// 'A', 'a' and Ctrl-A give 1 ... '_' gives 31; 0 for two-byte codes, bytes >= 128
// and characters whose low five bits are 0.
int control_letter(KeyCode x);

// The base slot of prefix entry 1 to 3 (62, 94, 126).
constexpr int prefix_base(int entry) { return 62 + 32 * (entry - 1); }

// The slot the screen's current_key stands for, 0 when none. A prefix key waits for its second key,
// which takes its place in current_key; a second key that is no control letter (or none in
// time) gives 0 and stays, to be taken as an ordinary key.
int key_slot(const KeyState& keys, Screen& screen);

}  // namespace chat3
