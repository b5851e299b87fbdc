// Where the program finds its shipped files and keeps the user's, as host directories.
// A program run from a directory of its own (the build directory, a copy beside its data
// files) keeps everything there. An installed one (its directory not writable, or holding
// no CHAT3.KEY while the share directory beside it does) keeps the user's files in
// $XDG_CONFIG_HOME/chat3 (~/.config/chat3) and reads the key and help files there first.
#pragma once
#include <string>

#include "platform/machine.h"

namespace chat3 {

struct HostDirs {
  std::string program;  // the binary's directory
  std::string user;     // CHAT.ENV, CHAT.MES, HANDLE.TXT, CHAT.SEL, the logs
  std::string shipped;  // where CHAT3.KEY and CHAT3.HLP are read when the user has none
  bool installed = false;
};

// Only looks: nothing is made or written.
HostDirs find_host_dirs(Machine& m);
// An installed program's user directory, with the parents it lacks, made for the owner
// alone (0700); a new one is given a copy of the shipped CHAT.SEL. 0 or -errno.
int make_user_dir(Machine& m, const HostDirs& dirs);

}  // namespace chat3
