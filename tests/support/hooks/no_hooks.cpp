// The platform's tests run without the levels above it: the waits serve nothing from there.
#include "support/test_system.h"

namespace chat3 {

void install_test_hooks(RunState&) {}

}  // namespace chat3
