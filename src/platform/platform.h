// The platform services: everything the program asks of its machine.
#pragma once
#include "base/errors.h"
#include "base/text.h"
#include "platform/charset.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/serial.h"
#include "platform/system.h"

namespace chat3 {

// However busy the program is, the frame goes out and signals are acted on this often.
constexpr int SERVE_EVERY_MS = 50;
// However busy, the program asks the machine what is ready (a key above all) this often.
constexpr int LOOK_EVERY_MS = 5;

// What the machine's wait last found ready. A descriptor is read only while it stands
// reported: a read that comes back empty or short finds it drained until the next report.
struct Readiness {
  bool terminal = false;
  bool line = false;
  bool signal = false;
  int64_t looked_ms = INT64_MIN;  // monotonic time of the last wait or look
  bool waited = false;            // that was a wait, not a look
  bool found = false;             // it found something ready
  bool line_read = false;         // line bytes were read since
  unsigned reads_with_bytes = 0;  // of the terminal and the line, counted for ever
};

struct Platform {
  Machine* machine = nullptr;
  Console console;
  Display display;
  Keyboard keyboard;
  Mouse mouse;
  SerialLine line;
  Files files;
  Clock clock;
  Memory memory;
  bool break_pressed = false;  // Ctrl-Break since last asked
  bool exiting = false;        // the exit sequence runs: signals no longer unwind
  unsigned pending_signals = 0;
  int64_t served_ms = 0;   // monotonic time the frame last went out and signals were taken
  int taken_unserved = 0;  // line bytes taken since the clock was last looked at
  Readiness ready;
};

// Starts the services on a machine: drives, key table, terminal.
void platform_start(Platform& p, Machine& m);
// Shuts everything down and restores the terminal; safe to call more than once.
void platform_stop(Platform& p);

// The one blocking wait: sends the frame, moves line bytes, then blocks until a key, a line
// byte, a signal or the deadline (monotonic ms, < 0: only the platform's own deadlines).
// SIGTERM and SIGHUP throw TerminateRequest unless the exit sequence runs.
void idle(Platform& p, int64_t deadline_ms = -1);
// Takes what the terminal and the line were reported to have, without waiting.
void pump(Platform& p);
// The machine's wait, its findings kept for the reads that follow.
void wait_and_note(Platform& p, WaitSet& w);
// Once LOOK_EVERY_MS has passed since the machine was last asked what is ready, asks it
// again without waiting. Whoever reads the terminal or the line calls it first.
void look_when_due(Platform& p);
// Called for every line byte taken: once SERVE_EVERY_MS passed since the last frame, sends
// one and acts on the signals, so that a line that never pauses starves neither. Throws
// as idle does.
void serve_when_due(Platform& p);
// The same for a batch of line bytes: the clock is looked at once for all of them.
void serve_batch_when_due(Platform& p);
// Ctrl-Break (SIGINT) since the last call.
bool take_break(Platform& p);

}  // namespace chat3
