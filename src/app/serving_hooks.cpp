#include "app/serving_hooks.h"

#include "app/adapters_commands.h"
#include "app/adapters_files.h"
#include "app/adapters_incoming.h"
#include "app/adapters_input.h"
#include "app/adapters_windows.h"
#include "app/dispatch.h"
#include "app/mouse_routing.h"
#include "app/program.h"
#include "incoming/assembly.h"
#include "input/input_line.h"
#include "line/reconnect.h"
#include "line/takeover.h"
#include "app/run_state.h"

namespace chat3 {

namespace {

// A function of the run as a hook: the context is the run state installed with it.
template <auto F>
auto on_run(void* context) {
  return F(run_of(context));
}

}  // namespace

void install_serving_hooks(RunState& rs) {
  ServingHooks& h = rs.screen.hooks;
  h.poll_line = [](void* context) {
    RunState& rs = run_of(context);
    const bool took = poll_line(rs.incoming, rs.platform);
    serve_prompt(rs);
    return took;
  };
  h.line_due_ms = [](void* context) { return prompt_due_ms(run_of(context).incoming); };
  h.notice_line_loss = [](void* context) {
    RunState& rs = run_of(context);
    Screen screen = screen_of(rs);
    const bool told = notice_line_loss(rs.line, screen);
    return reconnect_when_due(rs.line, screen) || told;
  };
  h.time_tick = [](void* context) {
    RunState& rs = run_of(context);
    update_run_title(rs);
    log_time_tick(rs);
  };
  h.flush_log = on_run<log_flush_if_idle>;
  h.dispatch_key = [](void* context) {
    RunState& rs = run_of(context);
    attention_seen(rs.attention);  // a key: the user is looking
    update_run_title(rs);
    dispatch_key(rs);
  };
  h.quit_requested = [](void* context) { return run_of(context).quit_requested; };
  h.route_mouse = [](void* context, const MouseEvent& event) { route_mouse(run_of(context), event); };
  h.hold_input_line = [](void* context) { return hold_input_line(run_of(context)); };
  h.give_way_to_single_area = [](void* context) { give_way_to_single_area(run_of(context)); };
  h.restore_layout = [](void* context) { restore_layout(run_of(context)); };
  h.relayout = on_run<relayout_screen>;
  h.file_view = &file_view_operations();
  h.context = &rs;
  install_incoming_hooks(rs);
}

}  // namespace chat3
