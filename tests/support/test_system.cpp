#include "support/test_system.h"

#include "app/serving_hooks.h"
#include "app/run_state.h"

namespace chat3 {

rig_detail::OwnedRun::OwnedRun() : state(std::make_unique<RunState>()) {}
rig_detail::OwnedRun::~OwnedRun() = default;

TestSystem::TestSystem(bool start_now) : MachineRig(state->platform), rs(*state) {
  install_serving_hooks(rs);
  if (start_now) start();
}

}  // namespace chat3
