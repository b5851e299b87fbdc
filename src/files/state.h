// Choosers, the mouse, the log file, the selection and message files.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct FilesState {
};

}  // namespace chat3
