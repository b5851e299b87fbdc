#include "app/serving_hooks.h"

#include "app/dispatch.h"
#include "app/mouse_routing.h"
#include "commands/file_view.h"
#include "files/log.h"
#include "incoming/assembly.h"
#include "input/input_line.h"
#include "line/takeover.h"
#include "state/run_state.h"
#include "windows/window_functions.h"

namespace chat3 {

void install_serving_hooks(RunState& rs) {
  ServingHooks& h = rs.hooks;
  h.poll_line = poll_line;
  h.notice_line_loss = notice_line_loss;
  h.time_tick = time_tick;
  h.flush_log = flush_log_if_idle;
  h.dispatch_key = dispatch_key;
  h.route_mouse = route_mouse;
  h.hold_input_line = hold_input_line;
  h.give_way_to_single_area = give_way_to_single_area;
  h.restore_layout = restore_layout;
  h.file_view = &file_view_operations();
}

}  // namespace chat3
