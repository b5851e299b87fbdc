// A whole program on the machine rig, for tests of app and of whole runs: the run's record
// with its platform on the test machine, the program's serving hooks installed.
//   TestSystem t;  t.machine.press(PF1);  ...;  EXPECT_EQ(t.row(24).substr(0, 6), "...");
// A test of one piece builds that piece on a MachineRig instead.
#pragma once
#include <memory>

#include "support/machine_rig.h"

namespace chat3 {

// Only declared: a test includes app/run_state.h itself where it reaches into the run.
struct RunState;
struct Environment;

// CHAT.ENV of these settings in the rig's program directory.
void write_settings(MachineRig& rig, const Environment& e);
// Settings for a quiet run on a line: no bell of their own, no log, no echo to wait for, and
// the "[::]" speaker pattern.
Environment quiet_settings();

namespace rig_detail {
// A base of its own so that the run, and with it the platform, exists before the machine rig.
struct OwnedRun {
  std::unique_ptr<RunState> state;
  OwnedRun();
  ~OwnedRun();
};
}  // namespace rig_detail

struct TestSystem : private rig_detail::OwnedRun, MachineRig {
  RunState& rs;

  // start_now: platform_start at once; otherwise the test adjusts `machine` and calls start().
  explicit TestSystem(bool start_now = true);
};

}  // namespace chat3
