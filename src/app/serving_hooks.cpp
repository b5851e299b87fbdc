#include "app/serving_hooks.h"

#include "app/dispatch.h"
#include "app/mouse_routing.h"
#include "files/log.h"
#include "incoming/assembly.h"
#include "state/run_state.h"

namespace chat3 {

void install_serving_hooks(RunState& rs) {
  ServingHooks& h = rs.hooks;
  h.poll_line = poll_line;
  h.time_tick = time_tick;
  h.flush_log = flush_log_if_idle;
  h.dispatch_key = dispatch_key;
  h.route_mouse = route_mouse;
}

}  // namespace chat3
