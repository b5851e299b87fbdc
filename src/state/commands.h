// The file view and the shell command.
#pragma once
#include "platform/platform.h"

namespace chat3 {

struct CommandsState {
};

}  // namespace chat3
