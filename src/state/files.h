// The log file, the selection and message files.
#pragma once
#include "platform/platform.h"

namespace chat3 {

// The day's log file, written through a buffer that is flushed whenever the program idles.
struct LogState {
  int handle = -1;
  bool log_open = false;
  Text<12> log_name;      // "CB." + month character + two day digits
  long log_start = 0;     // seconds since midnight when the log was last opened
  long last_tick = -1;    // the second last handled by time_tick
  std::array<char, 1024> buffer{};
  int buffered = 0;
};

struct FilesState {
  LogState log;
};

}  // namespace chat3
