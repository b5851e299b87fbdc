// The one serving wait.
#include "screen/serving.h"

#include "screen/labels.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/screen.h"

namespace chat3 {
namespace {

// A box or a chooser keeps rows it saved of the old layout: the relayout waits for it.
bool relayout_due(const Screen& screen) {
  const ScreenState& s = screen.state;
  return screen.platform.display.resized && s.hooks.relayout != nullptr && s.popups.status_depth == 0 &&
         !s.popups.rows_saved && s.keyboard_mode == KeyboardMode::input_line;
}

// Takes what was received when something is; true when it did.
bool take_received_text(Screen& screen) {
  return screen.state.hooks.poll_line != nullptr && screen.state.hooks.poll_line(screen.state.hooks.context);
}

}  // namespace

void serve_and_wait(Screen& screen, const Serving& what, Deadline until) {
  Platform& p = screen.platform;
  const ServingHooks& hooks = screen.state.hooks;
  if (what.relayout && relayout_due(screen)) hooks.relayout(hooks.context);
  if (what.pointer) show_pointer(screen);
  if (what.shift) track_shift(screen);
  if (what.mouse) mouse_poll(screen);
  if (what.ended != nullptr && what.ended(screen.state)) return;
  // A click on a label pressed its key: the caller takes it now, not after a wait.
  if (what.mouse && p.keyboard.pushed != 0) return;
  bool took_char = false;
  switch (what.line) {
    case LineService::none:
      break;
    case LineService::take_or_wait:
      took_char = take_received_text(screen);
      break;
    case LineService::take_and_wait:
      if (hooks.poll_line) hooks.poll_line(hooks.context);
      break;
  }
  const unsigned reads = p.ready.reads_with_bytes;
  // The message about a line that went away hid the cursor.
  if (what.line_loss && hooks.notice_line_loss && hooks.notice_line_loss(hooks.context)) show_cursor(p);
  if (what.clock && hooks.time_tick) hooks.time_tick(hooks.context);
  if (what.breaks && take_break(p)) break_beeps(screen);
  if (took_char) return;
  // A step above waited (the break's beeps, a message) and took keys or line bytes in: the
  // caller looks at them before anything sleeps.
  if (p.ready.reads_with_bytes != reads) return;
  if (what.log && hooks.flush_log) hooks.flush_log(hooks.context);
  int64_t wake = until.after_ms >= 0 ? now_ms(p) + until.after_ms : until.at_ms;
  if (what.line != LineService::none && hooks.line_due_ms != nullptr) {
    const int64_t due = hooks.line_due_ms(hooks.context);
    if (due >= 0 && (wake < 0 || due < wake)) wake = due;
  }
  idle(p, wake);
}

KeyCode wait_for_key(Screen& screen) {
  KeyCode key = 0;
  while (!poll_key(screen.platform, key)) serve_and_wait(screen, {});
  return key;
}

}  // namespace chat3
