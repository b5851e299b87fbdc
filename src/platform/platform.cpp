// Starting and stopping the services, and the one place the program waits.
#include "platform/platform.h"

#include <algorithm>

namespace chat3 {

namespace {

constexpr int READ_CHUNK = 512;
constexpr int MAX_READS = 64;  // a flood of input does not hold the pass for ever
constexpr int BYTES_BETWEEN_LOOKS = 16;  // the clock is not read for every byte

void earliest(int64_t& deadline, int64_t t) {
  if (t >= 0 && (deadline < 0 || t < deadline)) deadline = t;
}

void handle_signals(Platform& p) {
  if (p.ready.signal) {
    p.ready.signal = false;
    p.pending_signals |= p.machine->take_signals();
  }
  const unsigned s = p.pending_signals;
  p.pending_signals = 0;
  if (s == 0) return;
  if (s & SIGNAL_BREAK) p.break_pressed = true;
  if (s & (SIGNAL_CONTINUE | SIGNAL_RESIZE)) {
    // Back from a stop the terminal may show anything, and may have another size.
    if (s & SIGNAL_CONTINUE) {
      p.display.unsent.clear();
      p.display.term.valid = false;
    }
    if (p.keyboard.terminal && !p.keyboard.plain_console) handle_resize(p);
  }
  if ((s & (SIGNAL_TERMINATE | SIGNAL_HANGUP)) && !p.exiting)
    throw TerminateRequest{(s & SIGNAL_HANGUP) != 0};
}

// What the platform itself waits for: the timer, the second of the clock something on
// screen or in the log depends on, a sequence that turns into keys, a held-back mouse press.
int64_t platform_deadline(Platform& p, int64_t now) {
  int64_t d = -1;
  if (p.clock.timer_deadline > now) earliest(d, p.clock.timer_deadline);
  if (p.line.wake_at_ms > now) earliest(d, p.line.wake_at_ms);
  if (p.clock.wake_ms == WAKE_EACH_SECOND) earliest(d, now - now % 1000 + 1000);
  else if (p.clock.wake_ms > now) earliest(d, p.clock.wake_ms);
  earliest(d, decode_deadline(p.keyboard));
  earliest(d, mouse_deadline(p.mouse));
  return d;
}

bool line_watched(const Platform& p) { return (p.line.open || p.line.inherited) && !p.line.dead; }

// What the machine's wait found, for the reads that follow.
void note_ready(Platform& p, const WaitSet& w, bool waited) {
  if (w.terminal_in) p.ready.terminal = w.terminal_in_ready;
  if (w.line_in) p.ready.line = w.line_in_ready;
  p.ready.signal = p.ready.signal || w.signalled;
  p.ready.looked_ms = p.machine->monotonic_ms();
  p.ready.waited = waited;
  p.ready.found = w.terminal_in_ready || w.terminal_out_ready || w.line_in_ready || w.line_out_ready || w.signalled;
  p.ready.line_read = false;
}

// Asks the machine what is ready without waiting.
void look(Platform& p) {
  WaitSet w;
  w.deadline_ms = 0;  // long passed
  w.terminal_in = p.keyboard.terminal;
  w.line_in = line_watched(p);
  p.machine->wait(w);
  note_ready(p, w, false);
}

void read_terminal_input(Platform& p) {
  if (!p.keyboard.terminal) return;
  Keyboard& kb = p.keyboard;
  const int64_t now = p.machine->monotonic_ms();
  uint8_t buf[READ_CHUNK];
  for (int i = 0; i < MAX_READS && p.ready.terminal; ++i) {
    const int n = p.machine->read_terminal(buf, READ_CHUNK);
    if (n < 0) {  // the terminal is gone: as if it had hung up
      p.pending_signals |= SIGNAL_HANGUP;
      p.ready.terminal = false;
      break;
    }
    if (n < READ_CHUNK) p.ready.terminal = false;  // all it had
    if (n == 0) break;
    ++p.ready.reads_with_bytes;
    decode_terminal_input(kb, std::string_view(reinterpret_cast<const char*>(buf), n), now,
                          p.display.options.sjis_output);
  }
  decode_timeout(kb, now);
  if (std::any_of(kb.events.begin(), kb.events.end(), [](const InputEvent& e) { return e.kind == InputEvent::mouse; })) {
    std::deque<InputEvent> keys;
    for (const InputEvent& e : kb.events) {
      if (e.kind == InputEvent::mouse) mouse_report(p, e, now);
      else keys.push_back(e);
    }
    kb.events.swap(keys);
  }
  mouse_settle(p, now);
  if (kb.bells > 0) {
    kb.bells = 0;
    bell(p);
  }
}

// What the machine reported, taken: line bytes both ways, keys, signals.
void take_reported(Platform& p) {
  move_line_bytes(p);
  read_terminal_input(p);
  handle_signals(p);
}

// The frame out (the plain console keeps what a command or standard output left on it),
// then whatever came in, signals included; `fresh`: the machine is asked first what that is.
void serve(Platform& p, bool fresh) {
  if (p.keyboard.terminal && !p.keyboard.plain_console) present(p);
  p.served_ms = p.machine->monotonic_ms();
  p.taken_unserved = 0;
  if (fresh) look(p);
  else look_when_due(p);
  take_reported(p);
}

}  // namespace

void wait_and_note(Platform& p, WaitSet& w) {
  p.machine->wait(w);
  note_ready(p, w, true);
}

void look_when_due(Platform& p) {
  if (p.machine == nullptr) return;
  const Readiness& r = p.ready;
  if (r.looked_ms == INT64_MIN) return look(p);  // never asked: no time since to count
  // While the line keeps the program busy (what a wait brought is being handled, or the
  // line has more than was read), what the machine last said stands for a few
  // milliseconds: a pass per received line must not cost a look.
  const bool busy = r.line_read && (r.waited || r.line);
  const int64_t since = p.machine->monotonic_ms() - r.looked_ms;
  if (busy && since < LOOK_EVERY_MS) return;
  // A wait that ran to its deadline moments ago: nothing came since.
  if (r.waited && !r.found && since == 0) return;
  look(p);
}

void take_terminal_input(Platform& p) {
  if (p.machine == nullptr) return;
  look_when_due(p);
  read_terminal_input(p);
}

void platform_start(Platform& p, Machine& m) {
  p.machine = &m;
  std::string drives;
  m.getenv("CHAT_DRIVES", drives);
  setup_drives(p, drives, m.working_directory());
  p.keyboard.table = default_key_table();

  Keyboard& kb = p.keyboard;
  kb.terminal = m.terminal_start();
  const TerminalCaps caps = m.terminal_caps();
  kb.kitty = kb.terminal && caps.kitty_keyboard;
  std::string use_mouse;
  const bool mouse_off = m.getenv("CHAT_MOUSE", use_mouse) && use_mouse == "0";
  p.mouse.present = kb.terminal && caps.mouse && !mouse_off;
  if (kb.terminal) {
    display_start(p);
    present(p);
  }
}

void platform_stop(Platform& p) {
  if (p.machine == nullptr) return;
  close_all_files(p);
  if (p.line.open) close_line(p);
  p.mouse.initialised = false;
  if (p.keyboard.terminal) {
    p.keyboard.terminal = false;
    p.keyboard.plain_console = false;
    p.machine->terminal_stop();
  }
}

void pump(Platform& p) {
  if (p.machine == nullptr) return;
  look_when_due(p);
  take_reported(p);
}

void serve_when_due(Platform& p) {
  if (p.machine == nullptr || ++p.taken_unserved < BYTES_BETWEEN_LOOKS) return;
  serve_batch_when_due(p);
}

void serve_batch_when_due(Platform& p) {
  if (p.machine == nullptr) return;
  p.taken_unserved = 0;
  if (p.machine->monotonic_ms() - p.served_ms >= SERVE_EVERY_MS) serve(p, true);
}

void idle(Platform& p, int64_t deadline_ms) {
  if (p.machine == nullptr) return;
  const unsigned reads = p.ready.reads_with_bytes;
  // An escape or a held-back press due by now turns into input in the serving below, and
  // its deadline goes with it: nothing would end the wait for it.
  int64_t settles = -1;
  if (p.keyboard.terminal) {
    earliest(settles, decode_deadline(p.keyboard));
    earliest(settles, mouse_deadline(p.mouse));
  }
  serve(p, false);  // the wait below asks the machine
  // What arrived just now, keys or line bytes, is what the wait would have waited for: the
  // wait is over before it began.
  if (p.ready.reads_with_bytes != reads) return;
  if (settles >= 0 && settles <= p.machine->monotonic_ms()) return;
  // A shifted key was announced: the very next poll delivers it. Keys merely queued do not
  // cut the wait short, so timed waits that leave keys for later still sleep.
  if (p.keyboard.announced) return;
  const int64_t now = p.machine->monotonic_ms();
  if (deadline_ms >= 0 && deadline_ms <= now) return;

  WaitSet w;
  w.deadline_ms = deadline_ms;
  earliest(w.deadline_ms, platform_deadline(p, now));
  w.terminal_in = p.keyboard.terminal;
  w.terminal_out = p.keyboard.terminal && !p.display.unsent.empty();
  const bool line = line_watched(p);
  w.line_in = line && p.line.rts && p.line.rx_count < RECEIVE_RING;
  w.line_out = (line && (p.line.tx_count > 0 || !p.line.codec.outbound.empty())) || p.line.connecting;
  wait_and_note(p, w);
  take_reported(p);
}

bool take_break(Platform& p) {
  const bool b = p.break_pressed;
  p.break_pressed = false;
  return b;
}

}  // namespace chat3
