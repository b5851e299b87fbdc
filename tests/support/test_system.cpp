#include "support/test_system.h"

#include "app/serving_hooks.h"
#include "app/run_state.h"
#include "settings/environment.h"

namespace chat3 {

rig_detail::OwnedRun::OwnedRun() : state(std::make_unique<RunState>()) {}
rig_detail::OwnedRun::~OwnedRun() = default;

TestSystem::TestSystem(bool start_now) : MachineRig(state->platform), rs(*state) {
  install_serving_hooks(rs);
  if (start_now) start();
}

void write_settings(MachineRig& rig, const Environment& e) {
  const EnvironmentImage image = environment_image(e);
  rig.write_host_file("CHAT.ENV", std::string(image.begin(), image.end()));
}

Environment quiet_settings() {
  Environment e;
  e.bell_mode = 0;
  e.log_mode = 0;
  e.echo_mode = 1;
  e.delimiter_list.assign("[::]");
  e.delimiter_index = 1;
  return e;
}

}  // namespace chat3
