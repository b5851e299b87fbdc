// The received line being assembled, the speaker split and the member list.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct IncomingState {
};

}  // namespace chat3
