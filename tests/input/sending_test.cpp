// Sending a line: what goes out, how the echo is swallowed and the time-outs on the
// virtual clock, the offline loop-back and the paced sending.
#include <gtest/gtest.h>

#include "app/program.h"
#include "incoming/assembly.h"
#include "input/sending.h"
#include "line/takeover.h"
#include "app/run_state.h"
#include "settings/environment.h"
#include "support/helpers.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

struct Sending : ::testing::Test {
  TestSystem t;
  Screen screen = screen_of(t.rs);
  void SetUp() override {
    t.rs.env.line_speed = 9600;
    t.rs.env.echo_mode = 0;
    t.rs.env.current_pattern.assign("[::]");
    start_line(t.rs.line, screen);
    ASSERT_FALSE(t.rs.line.offline);
  }
  // What is still waiting in the receive ring, taken without waiting.
  std::string left_in_ring() {
    std::string s;
    while (byte_ready(t.p)) s += static_cast<char>(recv_byte(t.p));
    return s;
  }
};

TEST_F(Sending, EchoIsSwallowedWholly) {
  t.machine.receive("abc\r\n", 100);
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abc");
  EXPECT_EQ(t.machine.line_output, "abc\r");
  EXPECT_EQ(t.rs.input.last_sent_line.str(), "abc");
  EXPECT_TRUE(t.rs.incoming.incoming_line.empty());
  EXPECT_EQ(left_in_ring(), "");
  EXPECT_EQ(t.rs.input.echo_timeout, 5);
  EXPECT_LT(t.machine.now, 1000);  // it waited for the echo, not for a time-out
}

// An escape sequence or a lead byte that has begun is a line under way like text: the
// rest of it is taken before sending, so it cannot get mixed into the echo.
TEST_F(Sending, ABegunSequenceOrLeadByteIsFinishedBeforeTheEcho) {
  struct Case {
    const char* begun;  // arrives, and is looked at, before the line is sent
    const char* rest;   // arrives 100 ms later, before the echo
    const char* speaker;
    const char* text;
  } cases[] = {
      {"\x1b[3", "3m[::bob]yz\r\n", "bob                 ", "yz"},
      {"\x82", "\xa0 hi\r\n", "", "\x82\xa0 hi"},  // a lead byte alone at the start of a line
  };
  for (const Case& c : cases) {
    t.machine.receive(c.begun, t.machine.now + 1);
    idle(t.p, t.machine.now + 2);
    poll_line(t.rs.incoming, t.rs.platform);
    ASSERT_TRUE(t.rs.incoming.incoming_line.empty()) << c.begun;
    t.machine.receive(std::string(c.rest) + "abc\r\n", t.machine.now + 100);
    send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abc");
    EXPECT_EQ(left_in_ring(), "") << c.begun;
    EXPECT_TRUE(t.rs.incoming.incoming_line.empty()) << c.begun;
    // The line came whole, and the echo was not taken for a line of its own.
    EXPECT_EQ(t.rs.incoming.line.speaker.str(), c.speaker) << c.begun;
    EXPECT_EQ(t.rs.incoming.line.message_text.str(), c.text) << c.begun;
  }
}

TEST_F(Sending, ShiftJisLineAndItsEcho) {
  const std::string text = sj("こんにちは");
  t.machine.receive(text + "\r\n", 100);
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, text);
  EXPECT_EQ(t.machine.line_output, text + "\r");
  EXPECT_EQ(left_in_ring(), "");
}

TEST_F(Sending, EchoOffReadsNothingAfterSending) {
  t.rs.env.echo_mode = 1;
  t.machine.receive("[::bob]hi\r\n", 1);
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abc");
  EXPECT_EQ(t.machine.line_output, "abc\r");
  EXPECT_EQ(t.rs.input.last_sent_line.str(), "abc");
  EXPECT_LT(t.machine.now, 1);
  idle(t.p, t.machine.now + 10);
  EXPECT_EQ(left_in_ring(), "[::bob]hi\r\n");
}

TEST_F(Sending, EmptyLineSendsCrAndTakesCrLf) {
  t.machine.receive("\r\n", 50);
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "");
  EXPECT_EQ(t.machine.line_output, "\r");
  EXPECT_EQ(left_in_ring(), "");
  EXPECT_TRUE(t.rs.input.last_sent_line.empty());
}

TEST_F(Sending, SilentServiceCostsFiveSecondsThenTwo) {
  int64_t t0 = t.machine.now;
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "one");
  EXPECT_GE(t.machine.now - t0, 4000);
  EXPECT_LE(t.machine.now - t0, 5000);
  EXPECT_EQ(t.rs.input.echo_timeout, 2);
  EXPECT_EQ(t.rs.input.last_sent_line.str(), "one");
  t0 = t.machine.now;
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "two");
  EXPECT_GE(t.machine.now - t0, 1000);
  EXPECT_LE(t.machine.now - t0, 2000);
  // An echo byte brings the long wait back.
  t.machine.receive("three\r\n", 100);
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "three");
  EXPECT_EQ(t.rs.input.echo_timeout, 5);
  EXPECT_EQ(t.machine.line_output, "one\rtwo\rthree\r");
}

// Whatever keeps arriving, the wait for the echo ends when its deadline from the send has
// passed: no byte starts it again.
TEST_F(Sending, TheEchoWaitHasOneDeadlineFromTheSend) {
  struct Case {
    const char* name;
    std::string every_2s;  // arrives every 2 s for a minute, from 1 s after the send
    std::string first;     // arrives 100 ms after the send
    int echo_timeout_after;
  } cases[] = {
      {"a NUL", std::string(1, '\0'), "", 2},
      {"a NUL after part of the echo", std::string(1, '\0'), "ab", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.machine.line_input.clear();
    t.rs.input.echo_timeout = 5;
    if (!c.first.empty()) t.machine.receive(c.first, 100);
    for (int k = 0; k < 30; ++k) t.machine.receive(c.every_2s, 1000 + 2000 * k);
    const int64_t t0 = t.machine.now;
    send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abc");
    EXPECT_LE(t.machine.now - t0, 5000);
    EXPECT_GE(t.machine.now - t0, 4000);
    EXPECT_EQ(t.rs.input.echo_timeout, c.echo_timeout_after);
    EXPECT_EQ(t.rs.input.last_sent_line.str(), "abc");
  }
}

// At a slow speed the echo of a long line takes as long as sending it: the deadline gives
// it that time on top.
TEST_F(Sending, TheEchoDeadlineAllowsForTheLineSpeed) {
  set_speed(t.p, 300);  // 30 bytes a second
  const std::string text(120, 'x');
  t.machine.receive(text.substr(0, 60), 2000);
  t.machine.receive(text.substr(60) + "\r\n", 6500);
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, text);
  while (t.machine.now < 8000) idle(t.p, 8000);
  EXPECT_EQ(left_in_ring(), "") << "the tail of the echo was left to be taken as text";
  EXPECT_TRUE(t.rs.incoming.incoming_line.empty());
}

TEST_F(Sending, ForeignByteBeforeTheEchoCompletesThatLineFirst) {
  t.machine.receive("[::bob]yz\r\nabc\r\n", 100);
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abc");
  EXPECT_EQ(left_in_ring(), "");  // bob's line was received, "abc CR LF" was the echo
  EXPECT_TRUE(t.rs.incoming.incoming_line.empty());
  EXPECT_EQ(t.rs.incoming.line.speaker.str(), "bob" + std::string(17, ' '));
  EXPECT_EQ(t.rs.incoming.line.message_text.str(), "yz");
}

// A line that has begun to arrive is completed before the line goes out, so a second
// member's line in front of the echo is still told apart from it.
TEST_F(Sending, LineWaitingBeforeSendingIsTakenFirst) {
  t.machine.receive("[::bob]one\r\n[::amy]two\r\nabc\r\n");
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abc");
  EXPECT_EQ(left_in_ring(), "");
  EXPECT_TRUE(t.rs.incoming.incoming_line.empty());
  EXPECT_EQ(t.rs.incoming.line.speaker.str(), "amy" + std::string(17, ' '));
  EXPECT_EQ(t.rs.incoming.line.message_text.str(), "two");
}

TEST_F(Sending, SecondForeignByteEndsTheCheck) {
  t.machine.receive("X\r\nQabc\r\n", 100);
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abc");
  EXPECT_EQ(t.rs.incoming.incoming_line.str(), "Q");
  EXPECT_EQ(left_in_ring(), "abc\r\n");
  EXPECT_EQ(t.rs.input.last_sent_line.str(), "abc");
}

TEST_F(Sending, LineUnderWayIsCompletedBeforeSending) {
  t.rs.incoming.incoming_line.assign("[::bob]hal");
  t.machine.receive("f\r\n", 300);
  t.rs.env.echo_mode = 1;
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abc");
  EXPECT_TRUE(t.rs.incoming.incoming_line.empty());
  EXPECT_GE(t.machine.now, 300);
  EXPECT_EQ(t.machine.line_output, "abc\r");
}

TEST_F(Sending, DrainGivesUpAfterFiveSeconds) {
  t.rs.incoming.incoming_line.assign("[::bob]never ends");
  const int64_t t0 = t.machine.now;
  drain_partial_line(t.rs.incoming, screen);
  EXPECT_GE(t.machine.now - t0, 4000);
  EXPECT_LE(t.machine.now - t0, 5000);
  EXPECT_EQ(t.rs.incoming.incoming_line.str(), "[::bob]never ends");
}

TEST_F(Sending, PacedSendingWaitsForTheAnswer) {
  t.rs.env.echo_mode = 1;
  t.machine.type("x", 200);  // another key is thrown away
  t.machine.receive("[::svc]ok\r\n", 2000);
  EXPECT_TRUE(send_and_pace(t.rs.input, t.rs.incoming, t.rs.line, screen, "line"));
  EXPECT_GE(t.machine.now, 2000);
  EXPECT_TRUE(t.rs.incoming.incoming_line.empty());
}

TEST_F(Sending, PacedSendingEndsOnEscape) {
  t.rs.env.echo_mode = 1;
  t.machine.type("\x1b", 1000);
  EXPECT_FALSE(send_and_pace(t.rs.input, t.rs.incoming, t.rs.line, screen, "line"));
  EXPECT_EQ(t.machine.line_output, "line\r");
}

const std::string SEND_REFUSED = "送信できません（回線が送信待ちで一杯です）";

// A far end that has stopped reading and a transmit ring with only `room` bytes left.
void stall_line(TestSystem& t, int room) {
  t.machine.line_write_room = 0;
  ASSERT_TRUE(send_bytes(t.p, std::string(TRANSMIT_RING - room, 'x')));
  t.machine.line_output.clear();
}

TEST_F(Sending, ALineTheFullRingCannotTakeIsRefusedAtOnceAndSaysSo) {
  t.rs.input.last_sent_line.assign("before");
  stall_line(t, 4);
  const int64_t t0 = t.machine.now;
  const int bells_before = bells_rung(t);
  EXPECT_FALSE(send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abcd"));
  EXPECT_FALSE(send_and_pace(t.rs.input, t.rs.incoming, t.rs.line, screen, "abcd")) << "a file send stops there";
  EXPECT_LE(t.machine.now - t0, 2 * 1000 + 100) << "two message boxes, no wait for the far end";
  EXPECT_EQ(transmit_pending(t.p), TRANSMIT_RING - 4) << "not a byte of it queued";
  EXPECT_NE(t.machine.terminal_output.find(SEND_REFUSED), std::string::npos);
  EXPECT_EQ(bells_rung(t), bells_before + 2) << "a message box each time";
  EXPECT_EQ(t.rs.input.last_sent_line.str(), "before") << "nothing went out to be recognised";
  EXPECT_TRUE(send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "abc"));  // 3 bytes and CR fit
  EXPECT_EQ(transmit_pending(t.p), TRANSMIT_RING);
}

// The whole program: a typed line the line cannot take stays in the input line, typing
// goes on meanwhile, and the line goes whole, never a piece of it, once there is room.
TEST(StalledLine, ATypedLineStaysInTheInputLineAndKeysAreTakenMeanwhile) {
  TestSystem t(false);
  t.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
  write_settings(t, quiet_settings());
  FakeMachine& m = t.machine;
  m.env["CHAT_PORT1"] = "/dev/fake-line";
  m.type("abcdefg", 1000);
  m.type("\r", 1500);   // 8 bytes: the ring has room for 6
  m.type("h", 3000);
  m.type("\r", 40000);  // the far end reads again from 35 s
  m.signal(SIGNAL_TERMINATE, 45000);
  int64_t h_shown_at = -1;
  m.on_wait = [&] {
    if (m.now >= 35000) m.line_write_room = 1 << 20;
    if (h_shown_at < 0 && t.row(22).find("abcdefgh") != std::string::npos) h_shown_at = m.now;
  };
  t.start();
  RunState& rs = t.rs;
  start_run(rs, m);
  ASSERT_FALSE(rs.line.offline);
  stall_line(t, 6);
  EXPECT_THROW(main_loop(rs), TerminateRequest);

  EXPECT_EQ(occurrences(m.terminal_output, SEND_REFUSED), 1u);
  EXPECT_GE(bells_rung(t), 1);
  EXPECT_GE(h_shown_at, 3000);
  EXPECT_LT(h_shown_at, 3500) << "the key was taken while the line could not go";
  EXPECT_EQ(m.line_output, std::string(TRANSMIT_RING - 6, 'x') + "abcdefgh\r");
  finish_run(rs);
}

struct Offline : ::testing::Test {
  TestSystem t;
  Screen screen = screen_of(t.rs);
  void SetUp() override {
    t.rs.line.offline = true;
    t.rs.env.current_pattern.assign("[::]");
  }
};

TEST_F(Offline, LineIsLoopedBackThroughThePatternSample) {
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "hello");
  EXPECT_EQ(t.machine.line_output, "");
  EXPECT_EQ(t.rs.input.last_sent_line.str(), "hello");
  EXPECT_EQ(t.rs.incoming.line.speaker.str(), "handle" + std::string(14, ' '));
  EXPECT_EQ(t.rs.incoming.line.message_text.str(), "hello");
  EXPECT_TRUE(t.rs.incoming.line.own_line);
  EXPECT_TRUE(t.rs.incoming.incoming_line.empty());
}

TEST_F(Offline, OtherPatternsGiveTheirOwnSample) {
  t.rs.env.current_pattern.assign("(,)");
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "hi");
  EXPECT_EQ(t.rs.incoming.line.speaker.str(), "handle" + std::string(14, ' '));
  EXPECT_EQ(t.rs.incoming.line.message_text.str(), "hi");
}

TEST_F(Offline, EmptyLineProducesNothing) {
  send_line_to_service(t.rs.input, t.rs.incoming, t.rs.line, screen, "");
  EXPECT_EQ(t.machine.line_output, "");
  EXPECT_TRUE(t.rs.incoming.line.speaker.empty());  // no received line was handled
  EXPECT_FALSE(t.rs.incoming.line.own_line);
}

TEST_F(Offline, PacedSendingLooksForEscapeOnce) {
  push_key(t.p, 27);
  EXPECT_FALSE(send_and_pace(t.rs.input, t.rs.incoming, t.rs.line, screen, "x"));
  EXPECT_TRUE(send_and_pace(t.rs.input, t.rs.incoming, t.rs.line, screen, "y"));
}

}  // namespace
}  // namespace chat3
