// Making a line that went away again: the function's answers on each kind of line, and the
// automatic tries with their growing pauses on the virtual clock, which Escape ends.
#include <gtest/gtest.h>

#include <vector>

#include "line/connect.h"
#include "line/reconnect.h"
#include "line/takeover.h"
#include "screen/serving.h"
#include "support/machine_helpers.h"
#include "line_rig.h"

namespace chat3 {
namespace {

// Loses the line of a fake machine and checks how it is made again, on request through
// reconnect_function and by itself through reconnect_when_due. ReconnectRun starts the program on
// a port, and lose_line takes it to the state after a noticed loss. serve_for then plays the input
// line's wait and records the tries. They share the virtual clock m.now, so pauses are measured in
// its milliseconds and no real time passes. The line has to be started before it is lost, and the
// loss noticed before a try can be expected.
struct ReconnectRun {
  LineRig t{false};
  FakeMachine& m = t.machine;
  explicit ReconnectRun(const std::string& port, bool inherited = false) {
    m.env["CHAT_PORT1"] = port;
    m.inherited = inherited;
    t.start();
    t.line.owns_line = runtime_user_count(t.p) == 1;
    start_line(t.line, t.screen);
  }
  // The death is set for the present moment, so the wait that follows runs into it, and pump_line
  // comes before line_dead is asked. A failing ASSERT_TRUE returns from this helper alone; the
  // calling test goes on.
  void lose_line() {
    m.line_dies_at_ms = m.now;
    serve_and_wait(t.screen, Serving{}, Deadline::after(100));
    pump_line(t.p);
    ASSERT_TRUE(line_dead(t.p));
    notice_line_loss(t.line, t.screen);
    // The order to die is withdrawn here, or it would still stand when the line is made again.
    m.line_dies_at_ms = -1;
    m.now += 2000;  // the message box is gone
  }
  bool shown(const std::string& text) const { return m.terminal_output.find(text) != std::string::npos; }
};

TEST(Reconnect, TheFunctionMakesALineThatWentAwayAgainAndOnlyThat) {
  // The two counts tell the ways of making a line apart: a network port adds to connects, a device
  // adds to opens. A lost /dev/ttyUSB0 therefore gives 0 connects and 1 open, and the last three
  // rows must give 0 and 0.
  struct Case {
    const char* port;
    bool inherited, lost, offline_asked;
    size_t new_connects;
    size_t new_opens;
    const char* message;
  } cases[] = {
      {"telnet:127.0.0.1:2323", false, true, false, 1, 0, "回線を再接続しました"},
      {"tcp:127.0.0.1:2323", false, true, false, 1, 0, "回線を再接続しました"},
      {"/dev/ttyUSB0", false, true, false, 0, 1, "回線を再接続しました"},
      {"tcp:127.0.0.1:2323", false, false, false, 0, 0, "回線はつながっています"},
      {"/dev/ttyS0", true, true, false, 0, 0, "この回線は再接続できません"},
      {"tcp:127.0.0.1:2323", false, false, true, 0, 0, "この回線は再接続できません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + (c.lost ? " lost" : "") + (c.offline_asked ? " /F" : ""));
    LineRig t{false};
    t.machine.env["CHAT_PORT1"] = c.port;
    t.machine.inherited = c.inherited;
    t.start();
    t.line.owns_line = runtime_user_count(t.p) == 1;
    t.line.offline = c.offline_asked;
    start_line(t.line, t.screen);
    if (c.lost) {
      t.machine.line_dies_at_ms = t.machine.now;
      serve_and_wait(t.screen, Serving{}, Deadline::after(100));
      pump_line(t.p);
      ASSERT_TRUE(line_dead(t.p));
      notice_line_loss(t.line, t.screen);
      t.machine.line_dies_at_ms = -1;
      t.machine.now += 2000;
    }
    // Starting the line has already connected or opened once, so only the growth from here on
    // belongs to the function.
    const size_t connects = t.machine.connects.size(), opens = t.machine.opens.size();
    std::string boxes;  // row 22 as each wait found it
    // The message box is gone when the function returns, so its row is sampled during the waits.
    // The hook holds a reference to boxes and is taken off again right after the call.
    t.machine.on_wait = [&] { boxes += t.row(22) + "\n"; };
    reconnect_function(t.line, t.screen);
    t.machine.on_wait = nullptr;
    EXPECT_EQ(t.machine.connects.size(), connects + c.new_connects);
    EXPECT_EQ(t.machine.opens.size(), opens + c.new_opens);
    EXPECT_NE(boxes.find(c.message), std::string::npos) << boxes;
    if (c.new_connects + c.new_opens > 0) {
      EXPECT_FALSE(line_dead(t.p));
      EXPECT_FALSE(t.line.offline_sign) << "断 is gone";
      send_line(t.p, "back");
      EXPECT_NE(t.machine.line_output.find("back\r"), std::string::npos);
    }
  }
}

TEST(Reconnect, PausesGrowFromOneSecondToAMinute) {
  const int expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
  // The pause doubles from 1000: the sixth value is 32000, and the seventh would be 64000, so the
  // limit of 60000 takes over. The count of 1000 below shows that a huge number of failures stays
  // at the limit as well.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(reconnect_pause_ms(i), expected[i]) << i;
  EXPECT_EQ(reconnect_pause_ms(1000), 60000);
}

// The input line's wait, as far as the tries go: the loss hook, then a wait to the next
// wake-up. The start and end of each try that ran.
struct Try {
  int64_t start, end;
};
std::vector<Try> serve_for(ReconnectRun& r, int64_t until_ms) {
  std::vector<Try> tries;
  while (r.m.now < until_ms) {
    const int64_t start = r.m.now;
    const size_t connects = r.m.connects.size();
    reconnect_when_due(r.t.line, r.t.screen);
    // A try is known by a new entry in connects, whatever its outcome, so refused and cancelled
    // tries are recorded too.
    if (r.m.connects.size() != connects) tries.push_back({start, r.m.now});
    serve_and_wait(r.t.screen, Serving{}, Deadline::at(std::min(until_ms, r.m.now + 5000)));
  }
  return tries;
}

TEST(Reconnect, AutomaticTriesWaitLongerAfterEachFailureUntilOneWorks) {
  ReconnectRun r("telnet:127.0.0.1:2323");
  r.t.line.auto_reconnect = true;
  r.lose_line();
  r.m.connect_outcome = LineConnect::refused;
  const int64_t lost = r.m.now;
  // The first four pauses add up to 1 + 2 + 4 + 8 = 15 seconds, which leaves half of the 30 for
  // the tries themselves.
  std::vector<Try> tries = serve_for(r, lost + 30000);
  ASSERT_GE(tries.size(), 4u);
  EXPECT_GE(tries[0].start - lost, 1000);
  EXPECT_LT(tries[0].start - lost, 1000 + TICK_MS);
  for (size_t i = 1; i < 4; ++i) {
    // The pause runs from the end of one try to the start of the next, because a try takes time of
    // its own. Try 1 must come 2000 ms after try 0 ended, and less than one tick later than that.
    const int64_t pause = tries[i].start - tries[i - 1].end;
    EXPECT_GE(pause, reconnect_pause_ms(static_cast<int>(i))) << i;
    EXPECT_LT(pause, reconnect_pause_ms(static_cast<int>(i)) + TICK_MS) << i;
  }
  EXPECT_TRUE(r.t.line.offline_sign);
  // The service is back: the next try takes, and no more follow.
  r.m.connect_outcome = LineConnect::connected;
  // 70 seconds is more than the longest pause, so a try must fall into it whatever the failure
  // count has reached.
  tries = serve_for(r, r.m.now + 70000);
  ASSERT_EQ(tries.size(), 1u);
  EXPECT_FALSE(r.t.line.offline);
  EXPECT_FALSE(r.t.line.offline_sign);
  EXPECT_TRUE(r.shown("回線を再接続しました"));
  // A second loss starts again from one second.
  r.lose_line();
  const int64_t lost_again = r.m.now;
  // 1500 ms has room for a first pause of 1000 but not for the 2000 that would follow.
  tries = serve_for(r, lost_again + 1500);
  ASSERT_EQ(tries.size(), 1u);
  EXPECT_LT(tries[0].start - lost_again, 1000 + TICK_MS);
}

TEST(Reconnect, NoAutomaticTriesUnlessAskedFor) {
  ReconnectRun r("tcp:127.0.0.1:2323");
  r.lose_line();
  // Two minutes is twice the longest pause, so a try at any stage of the growth would show.
  EXPECT_TRUE(serve_for(r, r.m.now + 120000).empty());
  EXPECT_TRUE(line_dead(r.t.p));
  EXPECT_TRUE(r.t.line.offline_sign);
}

TEST(Reconnect, EscapeInTheConnectionsBoxEndsTheAutomaticTries) {
  ReconnectRun r("tcp:127.0.0.1:2323");
  r.t.line.auto_reconnect = true;
  r.lose_line();
  r.m.connect_done_at_ms = -1;  // the service never answers
  // The first try starts about 1000 ms after the loss, so this key falls into its wait for the
  // service.
  r.m.type("\x1b", 1500);
  std::vector<Try> tries = serve_for(r, r.m.now + 120000);
  ASSERT_EQ(tries.size(), 1u);
  EXPECT_LT(tries[0].end - tries[0].start, CONNECT_LIMIT_MS) << "Escape ended the wait";
  EXPECT_TRUE(r.shown("自動再接続をやめました"));
  EXPECT_TRUE(r.t.line.offline_sign);
  // The function still works, and starts the tries afresh.
  r.m.connect_done_at_ms = 0;
  reconnect_function(r.t.line, r.t.screen);
  EXPECT_FALSE(r.t.line.offline);
  EXPECT_FALSE(r.t.line.reconnect_stopped);
}

}  // namespace
}  // namespace chat3
