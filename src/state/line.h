// The serial line take-over.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct LineState {
};

}  // namespace chat3
