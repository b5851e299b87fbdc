// The two input lines and the state of sending.
#pragma once
#include <cstdint>
#include <deque>

#include "platform/platform.h"
#include "screen/screen_state.h"

namespace chat3 {

struct InputState {
  LineEditor line_slot_1;  // input line 1 while line 2 is live
  LineEditor line_slot_2;  // input line 2 while line 1 is live
  int active_line = 0;     // 0: line 1 live, 1: line 2 live

  Text<258> last_sent_line;
  // The broadcast of last_sent_line has not come back yet. The first received line with a
  // speaker and that text is the user's own; after it (and before any send) an equal text is
  // another member's, an empty one included.
  bool own_line_awaited = false;
  int echo_timeout = 5;  // seconds to wait for each echo byte
  // Pasted lines not sent yet: the next comes into the input line after each send.
  std::deque<InputText> pasted_lines;
};

}  // namespace chat3
