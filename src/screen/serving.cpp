// The one serving wait.
#include "screen/serving.h"

#include "screen/labels.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

// Takes what was received when something is; true when it did.
bool take_received_text(RunState& rs) {
  return rs.hooks.poll_line != nullptr && rs.hooks.poll_line(rs);
}

}  // namespace

void serve_and_wait(RunState& rs, const Serving& what, Deadline until) {
  Platform& p = rs.platform;
  const ServingHooks& hooks = rs.hooks;
  if (what.pointer) show_pointer(rs);
  if (what.shift) track_shift(rs);
  if (what.mouse) mouse_poll(rs);
  if (what.ended != nullptr && what.ended(rs)) return;
  // A click on a label pressed its key: the caller takes it now, not after a wait.
  if (what.mouse && p.keyboard.pushed != 0) return;
  bool took_char = false;
  switch (what.line) {
    case LineService::none:
      break;
    case LineService::take_or_wait:
      took_char = take_received_text(rs);
      break;
    case LineService::take_and_wait:
      if (hooks.poll_line) hooks.poll_line(rs);
      break;
  }
  const unsigned reads = p.ready.reads_with_bytes;
  // The message about a line that went away hid the cursor.
  if (what.line_loss && hooks.notice_line_loss && hooks.notice_line_loss(rs)) show_cursor(p);
  if (what.clock && hooks.time_tick) hooks.time_tick(rs);
  if (what.breaks && take_break(p)) break_beeps(rs);
  if (took_char) return;
  // A step above waited (the break's beeps, a message) and took keys or line bytes in: the
  // caller looks at them before anything sleeps.
  if (p.ready.reads_with_bytes != reads) return;
  if (what.log && hooks.flush_log) hooks.flush_log(rs);
  idle(p, until.after_ms >= 0 ? now_ms(p) + until.after_ms : until.at_ms);
}

KeyCode wait_for_key(RunState& rs) {
  KeyCode key = 0;
  while (!poll_key(rs.platform, key)) serve_and_wait(rs, {});
  return key;
}

}  // namespace chat3
