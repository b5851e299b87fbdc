// Where the run keeps its files: set once at start-up (the command line may move the settings),
// then only read.
#pragma once
#include "base/text.h"

namespace chat3 {

struct RunPaths {
  // HANDLE.TXT, CHAT.SEL and the logs unless told: the program's own directory, or an
  // installed program's user directory.
  Text<80> program_dir;
  Text<80> environment_dir;  // CHAT.ENV and CHAT.MES
  // Where CHAT3.KEY and CHAT3.HLP are read: program_dir when it holds them, else the
  // installed program's share directory.
  Text<80> key_dir;
  Text<80> help_dir;
};

}  // namespace chat3
