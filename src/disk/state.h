// The disk-error handler's record of the last error.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct DiskState {
};

}  // namespace chat3
