#include <gtest/gtest.h>

#include <string>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

struct Idle : ::testing::Test {
  MachineRig t;
  Platform& p = t.p;
  FakeMachine& m = t.machine;
};

TEST_F(Idle, WakesAtTheEarliestDeadline) {
  struct Case {
    int64_t start, caller, timer_ms;  // timer_ms < 0: no timer
    int64_t woke;
  };
  const Case cases[] = {
      {0, 300, -1, 300},       // the caller's deadline
      {0, -1, -1, 1000},       // nothing else: the next second of the clock
      {2400, -1, -1, 3000},
      {0, 700, 110, 110},      // a running timer (2 ticks)
      {0, 40, 110, 40},
  };
  for (const auto& c : cases) {
    m.now = c.start;
    p.clock.timer_deadline = -1;
    if (c.timer_ms >= 0) start_timer(p, static_cast<int>(c.timer_ms));
    idle(p, c.caller);
    EXPECT_EQ(m.now, c.woke) << "from " << c.start << " caller " << c.caller;
  }
}

TEST_F(Idle, ExpiredTimerAndPassedDeadlineDoNotHoldItBack) {
  m.now = 100;
  start_timer(p, 55);
  m.now = 500;  // the timer expired long ago
  idle(p);
  EXPECT_EQ(m.now, 1000);
  idle(p, 200);  // already past
  EXPECT_EQ(m.now, 1000);
}

TEST_F(Idle, KeyEndsTheWaitWhenItArrives) {
  m.type("x", 420);
  idle(p, 5000);
  EXPECT_EQ(m.now, 420);
  KeyCode k = 0;
  ASSERT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 'x');
}

TEST_F(Idle, ReceivedByteEndsTheWait) {
  set_defaults(p);
  open_line(p);
  ASSERT_FALSE(open_failed(p));
  m.receive("A", 250);
  idle(p, 5000);
  EXPECT_EQ(m.now, 250);
  EXPECT_TRUE(char_ready(p));
}

TEST_F(Idle, LoneEscapeBecomesAKeyAfterItsTimeout) {
  m.type("\x1b", 100);
  idle(p);  // to the key
  idle(p);  // to its timeout
  EXPECT_EQ(m.now, 100 + ESCAPE_TIMEOUT_MS);
  KeyCode k = 0;
  ASSERT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 27);
}

// A timed wait that leaves keys for later must still sleep; only a key announced for the
// very next poll cuts the wait short.
TEST_F(Idle, QueuedKeyDoesNotCutATimedWaitShort) {
  type_ahead(p, "a");
  idle(p, 5000);
  EXPECT_EQ(m.now, 1000);  // the clock's own wake, not a spin at 0
  KeyCode k = 0;
  EXPECT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 'a');
}

// What the wait's own serving takes in, a key or line bytes, ends the wait before it sleeps:
// the caller takes it at once, not at the next wake-up.
TEST_F(Idle, WhatArrivesAsTheWaitBeginsEndsIt) {
  set_defaults(p);
  open_line(p);
  m.type("x", 0);
  idle(p, 5000);
  EXPECT_EQ(m.now, 0);
  KeyCode k = 0;
  EXPECT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 'x');
  m.receive("A", 0);
  idle(p, 5000);
  EXPECT_EQ(m.now, 0);
  EXPECT_TRUE(char_ready(p));
}

// An escape or a held-back press whose time ran out while the program was busy turns into
// input as the wait begins: the caller takes it then, the wait does not sleep over it with
// nothing left to wake it.
TEST(IdleAfterBusy, InputWhoseTimeRanOutMeanwhileEndsTheWait) {
  struct Case {
    const char* name;
    std::string bytes;  // typed at 1000
    int64_t settles_at;
  };
  const Case cases[] = {
      {"a lone escape", "\x1b", 1000 + ESCAPE_TIMEOUT_MS},
      {"a press held back for a double press", "\x1b[<0;3;3M", 1000 + DOUBLE_PRESS_MS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MachineRig t{false};
    t.machine.caps.mouse = true;
    t.start();
    ASSERT_TRUE(mouse_init(t.p));
    wake_for_clock(t.p, -1);  // no clock shown: nothing else wakes the wait
    t.machine.now = 1000;
    t.machine.type(c.bytes);
    pump(t.p);
    t.machine.now = c.settles_at + 30;  // handling a received line took this long
    EXPECT_NO_THROW(idle(t.p));
    EXPECT_EQ(t.machine.now, c.settles_at + 30);
    KeyCode k = 0;
    if (c.bytes == "\x1b") {
      ASSERT_TRUE(poll_key(t.p, k));
      EXPECT_EQ(k, 27);
    } else {
      EXPECT_EQ(left_presses(t.p), 1);
    }
  }
}

TEST_F(Idle, AnnouncedKeyMeansNoWait) {
  m.type("\x1b[1;2A");  // Shift+Up
  idle(p, 5000);
  KeyCode k = 0;
  ASSERT_FALSE(poll_key(p, k));  // the announcement
  ASSERT_TRUE(shift_down(p));
  const int64_t before = m.now;
  idle(p, 5000);
  EXPECT_EQ(m.now, before);
}

TEST_F(Idle, TerminateAndHangUpUnwindUnlessTheExitRuns) {
  m.signal(SIGNAL_TERMINATE, 30);
  try {
    idle(p);
    idle(p);
    FAIL() << "no TerminateRequest";
  } catch (const TerminateRequest& r) {
    EXPECT_FALSE(r.hangup);
    EXPECT_EQ(m.now, 30);
  }
  m.signal(SIGNAL_HANGUP, 10);
  EXPECT_THROW({ idle(p); idle(p); }, TerminateRequest);
  p.exiting = true;
  m.signal(SIGNAL_TERMINATE | SIGNAL_HANGUP, 10);
  EXPECT_NO_THROW({ idle(p); idle(p); });
}

TEST_F(Idle, HangUpIsMarkedAsSuch) {
  m.signal(SIGNAL_HANGUP);
  try {
    idle(p);
    FAIL() << "no TerminateRequest";
  } catch (const TerminateRequest& r) {
    EXPECT_TRUE(r.hangup);
  }
}

TEST_F(Idle, TerminalThatIsGoneCountsAsAHangUp) {
  m.has_terminal = false;  // reads now fail
  EXPECT_THROW(idle(p), TerminateRequest);
}

TEST_F(Idle, BreakIsTakenOnce) {
  m.signal(SIGNAL_BREAK, 5);
  idle(p);
  EXPECT_TRUE(take_break(p));
  EXPECT_FALSE(take_break(p));
}

TEST_F(Idle, ContinueRepaintsEverything) {
  put_text(p, "kept on screen");
  idle(p, 10);
  m.terminal_output.clear();
  m.signal(SIGNAL_STOP | SIGNAL_CONTINUE, 10);
  idle(p);
  EXPECT_NE(m.terminal_output.find("kept on screen"), std::string::npos);
}

TEST_F(Idle, ResizeTakesTheNewSize) {
  m.size = {30, 100};
  m.signal(SIGNAL_RESIZE, 1);
  idle(p);
  EXPECT_EQ(p.display.size.rows, 30);
  EXPECT_EQ(p.display.size.cols, 100);
}

TEST_F(Idle, FrameIsSentBeforeWaiting) {
  put_text(p, "hello");
  m.terminal_output.clear();
  idle(p, 1);
  EXPECT_NE(m.terminal_output.find("hello"), std::string::npos);
}

// A line faster than the program: bytes are always waiting, so whoever takes them never
// reaches the wait. Still the screen goes out and signals are acted on every 50 ms.
TEST_F(Idle, ALineThatNeverPausesStillGetsTheScreenDrawnAndTheSignalsTaken) {
  set_defaults(p);
  open_line(p);
  m.line_read_ms = 1;
  m.receive(std::string(200000, 'x'));
  m.signal(SIGNAL_TERMINATE, 300);
  m.terminal_write_times.clear();
  int64_t acted = -1;
  try {
    for (int n = 0; char_ready(p); ++n) {
      recv_byte(p);
      at(p, 1, 1 + n % 80);  // something new to draw after every byte
      put_char(p, '0' + n / 80 % 10);
    }
    ADD_FAILURE() << "the burst ran dry first, at " << m.now << " ms";
  } catch (const TerminateRequest&) {
    acted = m.now;
  }
  EXPECT_GE(acted, 300);
  EXPECT_LE(acted, 300 + 50 + m.line_read_ms);
  ASSERT_FALSE(m.terminal_write_times.empty());
  int64_t last = 0;
  for (int64_t at_ms : m.terminal_write_times) {
    EXPECT_LE(at_ms - last, 50 + m.line_read_ms) << "no frame between " << last << " and " << at_ms;
    last = at_ms;
  }
}

TEST_F(Idle, WaitingForSomethingNeverScriptedEndsTheTest) {
  m.idle_limit_ms = 10 * 1000;
  KeyCode k = 0;
  EXPECT_THROW(
      {
        while (!poll_key(p, k)) idle(p);
      },
      WaitsForever);
}

TEST(Lifecycle, StartMapsDrivesAndStopIsSafeTwice) {
  MachineRig t;
  EXPECT_TRUE(t.machine.terminal_running);
  EXPECT_TRUE(drive_exists(t.p, 'C'));
  platform_stop(t.p);
  EXPECT_FALSE(t.machine.terminal_running);
  platform_stop(t.p);
  EXPECT_FALSE(t.machine.terminal_running);
}

TEST(Lifecycle, WithoutATerminalNothingIsReadOrWaitedOn) {
  MachineRig t(false);
  t.machine.has_terminal = false;
  t.start();
  EXPECT_NO_THROW(idle(t.p, 100));
  EXPECT_EQ(t.machine.now, 100);
}

}  // namespace
}  // namespace chat3
