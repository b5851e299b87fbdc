// Where the run keeps its files: set once at start-up (the command line may move the settings),
// then only read.
#pragma once
#include "base/text.h"

namespace chat3 {

struct RunPaths {
  Text<80> program_dir;      // CHAT3.KEY, CHAT3.HLP, HANDLE.TXT and, unless told, the rest
  Text<80> environment_dir;  // CHAT.ENV and CHAT.MES
};

}  // namespace chat3
