// Taking the serial line over: what is asked of the line device, and what is left alone.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "line/takeover.h"
#include "state/run_state.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

struct Takeover : ::testing::Test {
  TestSystem t{false};
  void start(bool inherited) {
    t.machine.inherited = inherited;
    t.machine.env["CHAT_PORT1"] = "/dev/fake-port1";
    t.machine.env["CHAT_PORT2"] = "/dev/fake-port2";
    t.start();
    t.rs.owns_line = runtime_user_count(t.p) == 1;
  }
};

TEST_F(Takeover, OwnedLineIsProgrammedOpenedAndClosed) {
  start(false);
  t.rs.env.port = 1;
  t.rs.env.line_speed = 9600;
  start_line(t.rs);
  ASSERT_EQ(t.machine.opens.size(), 1u);
  EXPECT_EQ(t.machine.opens[0].device, "/dev/fake-port2");
  EXPECT_EQ(t.machine.opens[0].speed, 9600);
  EXPECT_FALSE(t.machine.opens[0].keep_parameters);
  EXPECT_TRUE(t.rs.line_open);
  EXPECT_FALSE(t.rs.offline);
  // Lines go out with CR alone.
  send_line(t.p, "abc");
  EXPECT_EQ(t.machine.line_output, "abc\r");
  stop_line(t.rs);
  EXPECT_EQ(t.machine.closes, 1);
  EXPECT_FALSE(t.rs.line_open);
  stop_line(t.rs);  // a second stop finds nothing to do
  EXPECT_EQ(t.machine.closes, 1);
}

TEST_F(Takeover, SpeedZeroKeepsTheParentsParameters) {
  start(false);
  t.rs.env.line_speed = 0;
  start_line(t.rs);
  ASSERT_EQ(t.machine.opens.size(), 1u);
  EXPECT_EQ(t.machine.opens[0].device, "/dev/fake-port1");
  EXPECT_TRUE(t.machine.opens[0].keep_parameters);
  stop_line(t.rs);
  EXPECT_FALSE(t.p.line.keep_parameters);
}

TEST_F(Takeover, ParentsLineIsNeitherOpenedNorClosed) {
  start(true);
  ASSERT_FALSE(t.rs.owns_line);
  t.rs.env.line_speed = 2400;
  start_line(t.rs);
  EXPECT_TRUE(t.rs.line_open);
  EXPECT_TRUE(t.machine.opens.empty());
  EXPECT_FALSE(t.rs.offline);
  // The bytes flow over it all the same.
  send_line(t.p, "hi");
  EXPECT_EQ(t.machine.line_output, "hi\r");
  stop_line(t.rs);
  EXPECT_EQ(t.machine.closes, 0);
  EXPECT_FALSE(t.rs.line_open);
}

TEST_F(Takeover, OfflineFromTheStartLeavesThePortAlone) {
  start(false);
  t.rs.offline = true;
  t.rs.env.line_speed = 9600;
  start_line(t.rs);
  EXPECT_TRUE(t.machine.opens.empty());
  EXPECT_FALSE(t.p.line.open);
  stop_line(t.rs);
  EXPECT_EQ(t.machine.closes, 0);
}

TEST_F(Takeover, DeviceThatCannotBeOpenedGoesOffline) {
  start(false);
  t.machine.open_result = LineOpenResult::cannot_open;
  t.rs.env.port = 0;
  t.rs.env.line_speed = 4800;
  const std::string before = t.row(22);
  start_line(t.rs);
  EXPECT_TRUE(t.rs.offline);
  EXPECT_TRUE(t.rs.line_open);
  EXPECT_NE(t.machine.terminal_output.find("通信ポート１がオープンできません"), std::string::npos)
      << t.machine.terminal_output;
  EXPECT_NE(t.machine.terminal_output.find('\a'), std::string::npos);
  EXPECT_EQ(t.row(22), before);  // the message box is gone again
  // Numbers shown later are half-width again.
  EXPECT_EQ(number_text(t.p, 25), "25");
  stop_line(t.rs);
  EXPECT_EQ(t.machine.closes, 0);
}

TEST_F(Takeover, BadPortNumberIsFatal) {
  start(false);
  t.rs.env.port = 2;
  EXPECT_THROW(start_line(t.rs), FatalError);
}

TEST_F(Takeover, SpeedIsSetAgainOnARestart) {
  start(false);
  t.rs.env.line_speed = 1200;
  start_line(t.rs);
  stop_line(t.rs);
  t.rs.env.line_speed = 1200;
  start_line(t.rs);
  EXPECT_EQ(t.machine.opens.size(), 2u);
  EXPECT_EQ(t.machine.closes, 1);
}

}  // namespace
}  // namespace chat3
