// The shared helpers with the whole-run rig: those of the machine rig, and a key bound in the
// run's key table.
#pragma once
#include "support/machine_helpers.h"
#include "support/test_system.h"

namespace chat3 {

// Binds function f to a control key: 'A' to '_' give the control codes 1 to 31, whose slots
// are 31 to 61.
void bind_control_key(RunState& rs, char letter, int f);

}  // namespace chat3
