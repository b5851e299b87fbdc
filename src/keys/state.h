// The key table read from the key-definition file and the dispatch state.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct KeyState {
};

}  // namespace chat3
