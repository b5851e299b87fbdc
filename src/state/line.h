// The serial line take-over.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct LineState {
  bool loss_told = false;  // the user was told that the line went away
};

}  // namespace chat3
