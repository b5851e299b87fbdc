// A terminal that changes its size in the middle of a run: the screen the run shows after it
// is the one a run started at that size shows, and nothing received is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "app/run_state.h"
#include "screen/chooser.h"
#include "screen/geometry.h"
#include "screen/serving.h"
#include "support/helpers.h"
#include "support/stream/stream_run.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

constexpr TerminalSize STANDARD{25, 80};
constexpr TerminalSize TALL{40, 120};
constexpr int FIRST_READ_MS = 1000;

// Lines of a few speakers, one line each read.
std::vector<std::string> flood(int n) {
  std::vector<std::string> reads;
  for (int i = 1; i <= n; ++i)
    reads.push_back("[::S" + std::to_string(i % 5) + "]message number " + std::to_string(i) + "\r\n");
  return reads;
}

std::vector<std::string> rows_of(const test::StreamResult& r) {
  std::vector<std::string> out;
  for (int row = 0; row < r.rows; ++row) {
    std::string s;
    for (const Cell& c : r.grid[static_cast<size_t>(row)]) s += static_cast<char>(c.ch);
    out.push_back(s);
  }
  return out;
}

// The first row where two screens differ, with both rows; empty when they are the same.
std::string first_difference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  if (got.size() != want.size()) return "rows " + std::to_string(got.size()) + " against " + std::to_string(want.size());
  for (size_t r = 0; r < got.size(); ++r)
    if (got[r] != want[r]) return "row " + std::to_string(r + 1) + ":\n  " + got[r] + "\n  " + want[r];
  return "";
}

// The run shows the screen, keeps the backscroll and logs what `want` does.
void expect_same_run(const test::StreamResult& r, const test::StreamResult& want) {
  EXPECT_EQ(first_difference(rows_of(r), rows_of(want)), "");
  EXPECT_EQ(r.backscroll, want.backscroll);
  EXPECT_EQ(r.log, want.log);
}

struct Scenario {
  const char* name;
  std::string keys;  // typed once every read is in
};

const Scenario SCENARIOS[] = {
    {"single area", ""},
    {"backscroll view", "\x1b[5~\x1b[5~"},  // PageUp twice: the view opens, one line back
    {"seven windows", "\x17w"},             // Ctrl-W W
    {"five windows", "\x17u"},
};

// Resized to 120 x 40 and back to 80 x 25 while the lines arrive and again after the keys: the
// screen is the one of a run that stayed at 80 x 25 (a view keeps its top line), and every
// line is kept.
TEST(Relayout, ThereAndBackShowsWhatARunThatStayedShows) {
  const std::vector<std::string> reads = flood(300);
  const int64_t keys_at = FIRST_READ_MS + 300 * 10;
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.name);
    test::StreamOptions standard;
    standard.keys = s.keys;
    const test::StreamResult stayed = test::run_stream(reads, standard);
    test::StreamOptions back;
    back.keys = s.keys;
    back.resizes = {{FIRST_READ_MS + 1000, TALL}, {FIRST_READ_MS + 2000, STANDARD}, {keys_at + 300, TALL},
                    {keys_at + 500, STANDARD}};
    const test::StreamResult r = test::run_stream(reads, back);
    EXPECT_EQ(r.rows, 25);
    expect_same_run(r, stayed);
  }
}

// Resized to 120 x 40 while the lines arrive or after the keys: the screen is the one of a run
// started at 120 x 40 (an open view keeps its top line: it opens after the resize here).
TEST(Relayout, AResizedRunShowsWhatARunStartedAtThatSizeShows) {
  const std::vector<std::string> reads = flood(300);
  const int64_t keys_at = FIRST_READ_MS + 300 * 10;
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.name);
    test::StreamOptions fresh;
    fresh.size = TALL;
    fresh.keys = s.keys;
    const test::StreamResult expected = test::run_stream(reads, fresh);
    ASSERT_EQ(expected.rows, 40);
    for (const int64_t resize_at : {FIRST_READ_MS + 1500L, keys_at - 5}) {
      SCOPED_TRACE(resize_at);
      test::StreamOptions o;
      o.keys = s.keys;
      o.resizes = {{resize_at, TALL}};
      const test::StreamResult r = test::run_stream(reads, o);
      EXPECT_EQ(r.rows, 40);
      expect_same_run(r, expected);
    }
  }
}

// A prompt (a line that waits for its end) on screen when the terminal grows: it is shown
// again at the foot of the new area, and the line that completes it takes its rows as in a
// run started at that size, not a stored line's.
TEST(Relayout, AShownPromptComesBackAndItsLineTakesItsOwnRows) {
  std::vector<std::string> reads = flood(50);
  reads.push_back("Password: ");
  reads.push_back("\r\n[::S1]after\r\n");
  test::StreamOptions fresh;
  fresh.read_gap_ms = 1000;  // the prompt is shown between two reads
  fresh.size = TALL;
  const test::StreamResult expected = test::run_stream(reads, fresh);
  test::StreamOptions o = fresh;
  o.size = STANDARD;
  o.resizes = {{FIRST_READ_MS + 50 * 1000 + 500, TALL}};
  const test::StreamResult r = test::run_stream(reads, o);
  ASSERT_EQ(r.rows, 40);
  EXPECT_EQ(first_difference(rows_of(r), rows_of(expected)), "");
  EXPECT_EQ(r.backscroll, expected.backscroll);
}

// After the flood, 120 x 40: the newest lines over rows 1 to 36, the input line on 37 and 38,
// the labels on 39.
TEST(Relayout, ATallerTerminalGivesItsRowsToTheDisplayArea) {
  const std::vector<std::string> reads = flood(300);
  test::StreamOptions o;
  o.resizes = {{FIRST_READ_MS + 300 * 10 + 500, TALL}};
  const test::StreamResult r = test::run_stream(reads, o);
  ASSERT_EQ(r.rows, 40);
  const std::vector<std::string> rows = rows_of(r);
  for (int row = 1; row <= 36; ++row)
    EXPECT_NE(rows[row - 1].find("message number " + std::to_string(264 + row) + " "), std::string::npos) << row;
  test::StreamOptions standard;
  const std::vector<std::string> before = rows_of(test::run_stream(reads, standard));
  EXPECT_EQ(rows[36], before[21]) << "the input line";
  EXPECT_EQ(rows[38], before[23]) << "the labels";
  EXPECT_EQ(rows[39], std::string(80, ' '));

  // An open view keeps its top line and takes the rows above the six live rows.
  o.keys = "\x1b[5~\x1b[5~";
  const std::vector<std::string> view = rows_of(test::run_stream(reads, o));
  EXPECT_NE(view[0].find("message number 279 "), std::string::npos) << view[0];
  EXPECT_NE(view[21].find("message number 300 "), std::string::npos) << view[21];
  EXPECT_EQ(view[22], std::string(80, '\xa5')) << "past the newest line, the marker";
  EXPECT_EQ(view[29], std::string(80, '\x06'));
  for (int row = 31; row <= 36; ++row)
    EXPECT_NE(view[row - 1].find("message number " + std::to_string(264 + row) + " "), std::string::npos) << row;
}

TEST(Relayout, EveryReceivedLineIsLoggedAndKeptAcrossResizes) {
  const std::vector<std::string> reads = flood(150);
  test::StreamOptions o;
  // Two sizes and a storm of forty within a second, all while the lines arrive.
  o.resizes = {{FIRST_READ_MS + 200, TALL}, {FIRST_READ_MS + 400, STANDARD}};
  for (int i = 0; i < 40; ++i)
    o.resizes.push_back({FIRST_READ_MS + 600 + i * 25, i % 2 == 0 ? TerminalSize{30 + i, 100} : TALL});
  const test::StreamResult r = test::run_stream(reads, o);
  EXPECT_EQ(r.rows, 40);
  for (int i = 1; i <= 150; ++i) {
    const std::string text = "message number " + std::to_string(i) + "\r\n";
    EXPECT_NE(r.log.find(text), std::string::npos) << i;
  }
  ASSERT_GE(r.backscroll.size(), 150u);
  EXPECT_NE(r.backscroll.back().find("message number 150"), std::string::npos);
  test::StreamOptions fresh;
  fresh.size = TALL;
  EXPECT_EQ(first_difference(rows_of(r), rows_of(test::run_stream(reads, fresh))), "");
}

TEST(Relayout, TooSmallATerminalKeepsTheRowsAndTheNextSizeThatFitsTakesThem) {
  const std::vector<std::string> reads = flood(60);
  test::StreamOptions o;
  o.resizes = {{FIRST_READ_MS + 100, {20, 70}}, {FIRST_READ_MS + 900, TALL}};
  const test::StreamResult r = test::run_stream(reads, o);
  EXPECT_NE(r.terminal.find("画面を 80x24 以上に広げてください (70x20)"), std::string::npos);
  EXPECT_EQ(r.rows, 40);
  for (int row = 1; row <= 36; ++row)
    EXPECT_NE(rows_of(r)[static_cast<size_t>(row - 1)].find("message number " + std::to_string(24 + row) + " "),
              std::string::npos)
        << row;
}

// A chooser holds the rows it saved: the relayout waits until it has closed.
TEST(Relayout, WaitsWhileAChooserIsOpen) {
  TestSystem t;
  RunState& rs = t.rs;
  Screen& screen = screen_of(rs);
  begin_chooser(screen, "LIST", 24, 70);
  add_item(screen, "one");
  ASSERT_TRUE(open_chooser(screen, 1));
  t.machine.size = TALL;
  t.machine.signal(SIGNAL_RESIZE);
  chooser_pass(screen);
  EXPECT_TRUE(t.p.display.resized);
  EXPECT_EQ(t.p.console.rows, 25) << "not while the chooser is open";
  serve_and_wait(screen, {.relayout = true}, Deadline::after(0));
  EXPECT_EQ(t.p.console.rows, 25) << "nor at a wait of the input line while it is open";
  close_chooser(screen);
  serve_and_wait(screen, {.relayout = true}, Deadline::after(0));
  EXPECT_EQ(t.p.console.rows, 40);
  EXPECT_FALSE(t.p.display.resized);
}

}  // namespace
}  // namespace chat3
