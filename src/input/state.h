// The line editors and the state of sending.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct InputState {
};

}  // namespace chat3
