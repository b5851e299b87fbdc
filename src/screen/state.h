// Screen helpers, the label row and the backscroll: their run-time state.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct ScreenState {
};

}  // namespace chat3
