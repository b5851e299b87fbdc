// Member windows and their entries.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct WindowsState {
};

}  // namespace chat3
