// Highlighted handles and the user-list capture.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct MembersState {
};

}  // namespace chat3
