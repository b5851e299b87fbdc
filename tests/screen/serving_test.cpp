// The one serving wait: what a pass serves, in which order, and whether it then waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "line/takeover.h"
#include "screen/serving.h"
#include "app/run_state.h"
#include "support/screen_rig.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

std::string calls;  // what the hooks were asked to do, in order

// The hooks' context is the platform the line arrives on.
bool take_char(void* context) {
  Platform& p = *static_cast<Platform*>(context);
  if (!byte_ready(p)) return false;
  calls += "line ";
  recv_byte(p);
  return true;
}
bool loss(void*) {
  calls += "loss ";
  return false;
}
void tick(void*) { calls += "tick "; }
void flush(void*) { calls += "flush "; }
bool always(const ScreenState&) { return true; }

struct PassCase {
  const char* name;
  Serving serving;
  bool byte_waiting;
  bool hooks;
  std::string served;
  bool waited;  // the pass slept until its deadline
};

TEST(ServingWait, APassServesWhatItNamesInOrderAndWaitsUnlessItTookACharacter) {
  const PassCase cases[] = {
      {"a ready character is taken and the pass comes back at once",
       {.line = LineService::take_or_wait, .clock = true, .log = true}, true, true, "line tick ", false},
      {"the key wait of the input line: a character, then the lost line, then the clock",
       {.line = LineService::take_or_wait, .line_loss = true, .clock = true, .log = true}, true, true,
       "line loss tick ", false},
      {"with nothing received it ticks, flushes the log and sleeps",
       {.line = LineService::take_or_wait, .clock = true, .log = true}, false, true, "tick flush ", true},
      {"the paced scroll takes a character and sleeps all the same",
       {.line = LineService::take_and_wait, .clock = true, .log = true}, true, true, "line tick flush ", true},
      {"a pass that serves nothing leaves received text in the ring and sleeps",
       {}, true, true, "", true},
      {"ended after the mouse: nothing more is served and nothing waited",
       {.ended = always, .line = LineService::take_or_wait, .clock = true, .log = true}, true, true, "", false},
      {"without the program's hooks a ready character is not taken, and the pass still sleeps",
       {.line = LineService::take_or_wait, .clock = true, .log = true}, true, false, "", true},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestSystem t;
    ServingHooks& h = t.rs.screen.hooks;
    h = {};
    if (c.hooks) {
      h.poll_line = take_char;
      h.notice_line_loss = loss;
      h.time_tick = tick;
      h.flush_log = flush;
      h.context = &t.p;
    }
    if (c.byte_waiting) {
      t.rs.env.line_speed = 9600;
      Screen screen = screen_of(t.rs);
      start_line(t.rs.line, screen);
      t.machine.receive("a");
      pump(t.p);
      ASSERT_TRUE(char_ready(t.p));
    }
    calls.clear();
    const int64_t start = t.machine.now;
    serve_and_wait(screen_of(t.rs), c.serving, Deadline::at(start + 500));
    EXPECT_EQ(calls, c.served);
    EXPECT_EQ(t.machine.now, c.waited ? start + 500 : start);
    if (c.byte_waiting) {
      EXPECT_EQ(char_ready(t.p), c.served.find("line") == std::string::npos);
    }
  }
}

// A time after is counted from the moment the pass begins to wait, after the beeps of
// Ctrl-Break (the chooser's second, the scroll's pace); a time at is a moment.
TEST(ServingWait, ATimeAfterIsCountedFromTheWaitNotFromThePassStart) {
  for (const bool after : {true, false}) {
    SCOPED_TRACE(after ? "after" : "at");
    ScreenRig t;
    t.machine.signal(SIGNAL_BREAK);
    pump(t.p);
    const int64_t start = t.machine.now;
    serve_and_wait(t.screen, {.breaks = true}, after ? Deadline::after(500) : Deadline::at(start + 500));
    EXPECT_EQ(std::count(t.machine.terminal_output.begin(), t.machine.terminal_output.end(), '\a'), 2);
    // The pause between the beeps is four 55 ms ticks.
    EXPECT_EQ(t.machine.now - start, after ? 720 : 500);
  }
}

// A key typed while the break's beeps sound is the caller's to take at once: the pass does
// not go on to sleep over it, however long the wait it was given.
TEST(ServingWait, AKeyTypedDuringTheBreaksBeepsEndsThePass) {
  ScreenRig t;
  t.machine.signal(SIGNAL_BREAK);
  pump(t.p);
  t.machine.type("k", 100);
  const int64_t start = t.machine.now;
  serve_and_wait(t.screen, {.breaks = true}, Deadline::after(60 * 1000));
  EXPECT_EQ(t.machine.now - start, 220) << "the beeps' pause, then no more";
  KeyCode key = 0;
  ASSERT_TRUE(poll_key(t.p, key));
  EXPECT_EQ(key, 'k');
}

}  // namespace
}  // namespace chat3
