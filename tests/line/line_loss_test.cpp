// A line that goes away in the middle of the run: the user is told, and typed lines stay.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/program.h"
#include "settings/environment.h"
#include "app/run_state.h"
#include "support/helpers.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

// The line the program opened, and the parent's line handed over.
class LineLoss : public ::testing::TestWithParam<bool> {};

TEST_P(LineLoss, TheUserIsToldOnceAndATypedLineStaysInTheInputLine) {
  TestSystem t(false);
  t.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
  t.write_host_file("CHAT.SEL", shipped_data_file("CHAT.SEL"));
  Environment e = quiet_settings();
  e.backlog_lines = 100;
  e.selection_file.assign("C:\\CHAT.SEL");
  write_settings(t, e);
  FakeMachine& m = t.machine;
  m.env["CHAT_PORT1"] = "/dev/fake-line";
  m.inherited = GetParam();
  m.line_dies_at_ms = 1000;
  m.type("abc", 4000);
  m.type("\r", 5000);
  m.type("\r", 7000);
  m.signal(SIGNAL_TERMINATE, 9000);
  t.start();
  RunState& rs = t.rs;
  start_run(rs, m);
  ASSERT_FALSE(rs.line.offline);
  const std::string told = "回線が切断されました";
  EXPECT_THROW(main_loop(rs), TerminateRequest);

  // Once when the line went away, once for each Enter after it; each with the bell.
  EXPECT_EQ(occurrences(m.terminal_output, told), 3u);
  EXPECT_EQ(bells_rung(t), 3);
  const size_t typed = m.terminal_output.find("abc");
  ASSERT_NE(typed, std::string::npos);
  EXPECT_LT(m.terminal_output.find(told), typed);  // told when it happened, before any typing
  // Neither sent nor looped back: the text is still being edited.
  EXPECT_EQ(m.line_output.find("abc"), std::string::npos);
  EXPECT_EQ(t.row(22).substr(0, std::string("入力＞abc").size()), "入力＞abc");
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(t.row(r).find("abc"), std::string::npos) << r;
  EXPECT_TRUE(rs.input.last_sent_line.empty());
  finish_run(rs);
}

INSTANTIATE_TEST_SUITE_P(OwnedAndInherited, LineLoss, ::testing::Bool());

}  // namespace
}  // namespace chat3
