// Test binaries of the levels above the platform serve what the program serves.
#include "app/serving_hooks.h"
#include "support/test_system.h"

namespace chat3 {

void install_test_hooks(RunState& rs) { install_serving_hooks(rs); }

}  // namespace chat3
