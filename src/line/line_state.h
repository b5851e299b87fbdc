// The line's own record: whether the run has one, and what was told about it.
#pragma once
#include "base/text.h"
#include "platform/platform.h"

namespace chat3 {

// Why the program stopped waiting for a connection to a service before it was made.
enum class ConnectGivenUp : uint8_t { no, by_escape, by_time_limit };

struct LineState {
  bool offline = false;    // the run goes on without a line ("/F", or the port would not open)
  bool port_failed = false;  // offline because the port would not open: a restart tries again
  bool owns_line = true;   // the program opened the line itself, rather than being handed it
  bool line_open = false;  // started and not yet stopped
  bool loss_told = false;  // the user was told that the line went away
  // Why the port could not be opened (Shift-JIS, whole); said again on standard error at the
  // exit. Empty while the line opened or was never asked for.
  Text<240> failure_reason;
  bool offline_sign = false;  // the sign on the label row says the run has no line
  ConnectGivenUp connect_given_up = ConnectGivenUp::no;
  bool charset_told = false;  // an unknown CHAT_LINE_CHARSET was reported
  // Making the line again by itself (CHAT_RECONNECT): the tries that failed in a row, when
  // the next is due (-1 none), and whether Escape ended the tries.
  bool auto_reconnect = false;
  int reconnect_failures = 0;
  int64_t reconnect_at_ms = -1;
  bool reconnect_stopped = false;
};

}  // namespace chat3
