// The line alone on the test machine: its record beside a screen, with no run behind it.
//   LineRig t{false};  t.machine.env["CHAT_PORT1"] = "...";  t.start();  start_line(t.line, t.screen);
#pragma once
#include "line/line_state.h"
#include "support/screen_rig.h"

namespace chat3 {

struct LineRig : ScreenRig {
  LineState line;

  explicit LineRig(bool start_now = true) : ScreenRig(start_now) {}
};

}  // namespace chat3
