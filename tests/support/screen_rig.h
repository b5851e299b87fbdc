// The screen level alone on the machine rig: the settings and the screen record beside the
// platform, with no run behind them (the waits serve no hooks).
//   ScreenRig t;  message_box(t.screen, "...");  EXPECT_EQ(t.row(22), "...");
#pragma once
#include "screen/screen.h"
#include "state/environment.h"
#include "support/machine_rig.h"

namespace chat3 {

struct ScreenRig : MachineRig {
  Environment env;
  ScreenState state;
  Screen screen{p, state, env};

  explicit ScreenRig(bool start_now = true) : MachineRig(start_now) {}
};

}  // namespace chat3
