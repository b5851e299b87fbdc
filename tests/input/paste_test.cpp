// A paste in a whole run: it goes into the input line, or behind the question for several
// lines, and nothing of it goes out before an Enter of the user's.
#include <gtest/gtest.h>

#include <map>

#include "app/program.h"
#include "app/run_state.h"
#include "settings/environment.h"
#include "support/helpers.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

constexpr const char* ENTER = "\r";
constexpr const char* DOWN = "\x1b[B";
const std::string THREE_LINES = "\x1b[200~one\rtwo\r\nthree\x1b[201~";

struct Seen {
  std::string sent, input_row, question_row;
};

// Rows 21 to 23 at every wait of the last run: what a message box said, however short.
std::string boxes_seen;

// Types `keys` (ms, bytes) into a run on a line that answers nothing, and notes at each
// `look` time what has gone out and what the input line and row 23 show.
std::map<int64_t, Seen> run_with(const std::vector<std::pair<int64_t, std::string>>& keys,
                                 const std::vector<int64_t>& looks) {
  TestSystem t(false);
  t.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
  write_settings(t, quiet_settings());
  FakeMachine& m = t.machine;
  m.env["CHAT_PORT1"] = "/dev/fake-line";
  for (const auto& [at, bytes] : keys) m.type(bytes, at);
  const int64_t end = looks.back() + 1000;
  m.signal(SIGNAL_TERMINATE, end);
  std::map<int64_t, Seen> seen;
  size_t next = 0;
  boxes_seen.clear();
  m.on_wait = [&] {
    for (int r = 21; r <= 23; ++r) boxes_seen += t.row(r) + "\n";
    while (next < looks.size() && m.now >= looks[next]) {
      std::string all_rows;
      for (int r = 1; r <= 23; ++r) all_rows += t.row(r) + "\n";
      seen[looks[next]] = {m.line_output, t.row(22), all_rows};
      ++next;
    }
  };
  t.start();
  RunState& rs = t.rs;
  start_run(rs, m);
  EXPECT_FALSE(rs.line.offline);
  EXPECT_THROW(main_loop(rs), TerminateRequest);
  finish_run(rs);
  return seen;
}

TEST(Paste, OneLineGoesInAsTextAndOutOnlyWithEnter) {
  auto seen = run_with({{1000, "ab"}, {1500, "\x1b[200~c\x07" "d\x1b[201~"}, {3000, "e"}, {4000, ENTER}},
                       {2500, 5000});
  EXPECT_EQ(seen[2500].sent, "");
  EXPECT_NE(seen[2500].input_row.find("入力＞abcd"), std::string::npos) << seen[2500].input_row;
  EXPECT_EQ(seen[5000].sent, "abcde\r");
}

TEST(Paste, SeveralLinesAreAskedAboutAndSentOnlyWithEnter) {
  auto seen = run_with({{1000, THREE_LINES}, {3000, ENTER}}, {2500, 5000});
  EXPECT_EQ(seen[2500].sent, "") << "the paste itself sends nothing";
  EXPECT_NE(seen[2500].question_row.find("3 行を送信しますか"), std::string::npos) << seen[2500].question_row;
  EXPECT_EQ(seen[5000].sent, "one\rtwo\rthree\r");
}

TEST(Paste, SeveralLinesNotSentNowGoOutOneAtEachEnter) {
  auto seen = run_with({{1000, THREE_LINES}, {2000, DOWN}, {3000, ENTER}, {5000, ENTER}, {7000, ENTER}},
                       {4000, 6000, 8000});
  EXPECT_EQ(seen[4000].sent, "");
  EXPECT_NE(seen[4000].input_row.find("入力＞one"), std::string::npos) << seen[4000].input_row;
  EXPECT_EQ(seen[6000].sent, "one\r");
  EXPECT_NE(seen[6000].input_row.find("入力＞two"), std::string::npos) << seen[6000].input_row;
  EXPECT_EQ(seen[8000].sent, "one\rtwo\r");
  EXPECT_NE(seen[8000].input_row.find("入力＞three"), std::string::npos) << seen[8000].input_row;
}

// Beyond what one paste keeps the rest is dropped, and the user is told so at once.
TEST(Paste, APasteTooLongToKeepIsCutAndSaysSo) {
  const std::string long_paste = "\x1b[200~" + std::string(20000, 'x') + "\x1b[201~";
  auto seen = run_with({{3000, long_paste}}, {6000});
  EXPECT_NE(boxes_seen.find("貼り付けが長すぎます"), std::string::npos);
  EXPECT_EQ(seen[6000].sent, "");
}

}  // namespace
}  // namespace chat3
