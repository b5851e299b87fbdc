// Received lines into the member windows: who gets a registration, which entries keep the
// line, the rows a window shows and the one marker.
#include <gtest/gtest.h>

#include <vector>

#include "../incoming/receiving_fixture.h"
#include "screen/geometry.h"
#include "windows/layout.h"
#include "windows/routing.h"

namespace chat3 {
namespace {

struct Routing : ::testing::Test, ReceivingFixture {
  Screen s = screen_of(rs);
  void show_windows(int n) {
    set_window_count(rs.windows, n);
    redraw_windows(rs.windows, s);
  }
  std::string newest(int e) const { return window_entry(rs.windows, e).history.newest().str(); }
  std::string handle(int e) const { return window_entry(rs.windows, e).handle.str(); }
  // Rows of the display area that show the marker.
  std::vector<int> marker_rows() const {
    std::vector<int> rows;
    for (int r = 1; r <= area_rows(t.p); ++r)
      if (row_bytes(t.p, r).substr(0, 2) == sj("●")) rows.push_back(r);
    return rows;
  }
};

TEST_F(Routing, AutomaticRegistrationGivesNewSpeakersTheirWindowsAndTitlesAtOnce) {
  show_windows(3);
  line("[::Ann]first");
  EXPECT_EQ(handle(1), handle_field("Ann"));
  EXPECT_EQ(row_text(1), " Ann");
  EXPECT_EQ(row_text(2), "●first") << "the text without the handle";
  line("[::Bob]second");
  EXPECT_EQ(row_text(8), " Bob");
  EXPECT_EQ(row_text(9), "●second");
  // A third speaker is registered, but the layout has no window for entry 3.
  line("[::Cid]third");
  EXPECT_EQ(handle(3), handle_field("Cid"));
  EXPECT_EQ(row_text(16), "●[::Cid]third");
  EXPECT_EQ(newest(3), "third");

  rs.env.auto_assign = 0;
  line("[::Dan]fourth");
  EXPECT_TRUE(window_entry(rs.windows, 4).handle.empty()) << "no registration without the setting";
  EXPECT_EQ(row_text(17), "●[::Dan]fourth");
  line("[::Ann]again");
  EXPECT_EQ(row_text(3), "●again") << "a registered speaker keeps its window";
}

TEST_F(Routing, WhenAllTwentyAreTakenANewSpeakerGoesToEverybodyElseQuietly) {
  show_windows(7);
  for (int i = 1; i <= 20; ++i) line("[::m" + std::to_string(i) + "]hi");
  EXPECT_EQ(handle(20), handle_field("m20"));
  const int bells_before = bells();
  line("[::late]hello");
  EXPECT_EQ(rs.incoming.line.window_slot, 0);
  EXPECT_EQ(bells() - bells_before, 1) << "only the bell of a new member";
  for (int e = 1; e <= 20; ++e) EXPECT_NE(handle(e), handle_field("late"));
  EXPECT_EQ(row_text(21), "●[::late]hello");
  EXPECT_EQ(newest(21), "[::late]hello");
}

TEST_F(Routing, EveryLayoutsWindowForEverybodyElseKeepsWhatItWouldShow) {
  struct Case {
    int slot;
    std::vector<int> others;  // of 21 to 24, the entries that keep the whole line
  } cases[] = {
      {1, {}}, {2, {24}}, {3, {24, 23}}, {4, {24, 23}}, {5, {24, 23, 22}}, {6, {24, 23, 22}},
      {7, {24, 23, 22, 21}}, {20, {24, 23, 22, 21}}, {0, {24, 23, 22, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    for (int e = 1; e <= 24; ++e) clear_entry(rs.windows, e);
    show_line_in_windows(rs.windows, s, c.slot, "[::X]text " + std::to_string(c.slot), "text", true);
    for (int e = 21; e <= 24; ++e) {
      const bool kept = std::find(c.others.begin(), c.others.end(), e) != c.others.end();
      EXPECT_EQ(newest(e), kept ? "[::X]text " + std::to_string(c.slot) : "") << e;
    }
    for (int e = 1; e <= 20; ++e) EXPECT_EQ(newest(e), e == c.slot ? "text" : "") << e;
  }
  EXPECT_EQ(row_text(1), "") << "nothing is drawn in the single display area";
}

TEST_F(Routing, AFullWindowScrollsItsTextRowsAndTheMarkerGoesUpAndOff) {
  show_windows(3);  // window 1: title row 1, text rows 2 to 7
  write_window_row(rs.windows, s, "before", 1, false);
  write_window_row(rs.windows, s, "start", 1, true);
  for (int i = 1; i <= 4; ++i) write_window_row(rs.windows, s, "more " + std::to_string(i), 1, false);
  EXPECT_EQ(row_text(7), "　more 4");
  EXPECT_EQ(marker_rows(), std::vector<int>{3});

  write_window_row(rs.windows, s, "more 5", 1, false);
  EXPECT_EQ(t.attr(1, 1), 0x70) << "the title row stays";
  EXPECT_EQ(row_text(2), "●start");
  EXPECT_EQ(row_text(7), "　more 5");
  EXPECT_EQ(rs.windows.marker_row, 1);
  EXPECT_EQ(marker_rows(), std::vector<int>{2});

  write_window_row(rs.windows, s, "more 6", 1, false);
  EXPECT_EQ(row_text(2), "　more 1");
  EXPECT_EQ(marker_rows(), std::vector<int>{});
  EXPECT_EQ(rs.windows.marker_window, 0) << "the marker left with its row";
  EXPECT_EQ(t.attr(8, 1), 0x70);
  EXPECT_EQ(row_text(8), "") << "window 2's title row is not touched";
}

TEST_F(Routing, ALongLineFillsThreeRowsWithTheMarkerOnTheFirst) {
  show_windows(3);
  const std::string text = digits(200);
  line("[::Ann]" + text);
  EXPECT_EQ(row_text(2), "●" + text.substr(0, 78));
  EXPECT_EQ(row_text(3), "　" + text.substr(78, 78));
  EXPECT_EQ(row_text(4), "　" + text.substr(156));
  EXPECT_EQ(t.attr(2, 1), GREEN);
  EXPECT_EQ(t.attr(2, 3), NORMAL_ATTR);
  EXPECT_EQ(marker_rows(), std::vector<int>{2}) << "continuation rows keep the marker";
  EXPECT_EQ(window_entry(rs.windows, 1).history.newest(2).str(), text.substr(0, 78));
  EXPECT_EQ(newest(1), text.substr(156));
  EXPECT_EQ(row_text(16), "") << "a member with its window shows nowhere else";
  EXPECT_EQ(newest(23), "") << "slot 1 has a window in every layout";
}

TEST_F(Routing, ALineWithoutASpeakerErasesTheMarkerAndShowsNone) {
  show_windows(3);
  line("[::Ann]hello");
  ASSERT_EQ(marker_rows(), std::vector<int>{2});
  line("no speaker here");
  EXPECT_EQ(marker_rows(), std::vector<int>{});
  EXPECT_EQ(row_text(2), "　hello");
  EXPECT_EQ(row_text(16), "　no speaker here");
  line("[::Bob]hi");
  EXPECT_EQ(marker_rows(), std::vector<int>{9});
  EXPECT_EQ(row_text(2), "　hello");
}

TEST_F(Routing, TheUsersOwnHandleTakesNoWindowOnlineButTakesOneOffline) {
  rs.input.last_sent_line.assign("hi all");
  rs.input.own_line_awaited = true;
  show_windows(3);
  line("[::Me]hi all");
  EXPECT_TRUE(window_entry(rs.windows, 1).handle.empty());
  EXPECT_EQ(row_text(16), "●[::Me]hi all");
  EXPECT_EQ(row_text(1), "");

  rs.line.offline = true;
  line("[::Me]hi all");
  EXPECT_EQ(handle(1), handle_field("Me"));
  EXPECT_EQ(row_text(1), " Me");
  EXPECT_EQ(row_text(2), "●hi all");
}

// At 40 rows seven windows share rows 1 to 36: each speaker's line lands under its own title
// and the window for everybody else scrolls on rows 32 to 36, the input line untouched.
TEST_F(Routing, AtFortyRowsLinesLandInTheirWindowsOfSevenAndTheLastScrollsAboveTheInputLine) {
  set_screen_rows(t.p, 40);
  show_windows(7);
  for (int i = 1; i <= 6; ++i) line("[::m" + std::to_string(i) + "]hello " + std::to_string(i));
  for (int i = 1; i <= 6; ++i) {
    const int title = 5 * (i - 1) + 1;
    EXPECT_EQ(row_text(title), " m" + std::to_string(i));
    EXPECT_EQ(row_text(title + 1), std::string(i == 6 ? "●" : "　") + "hello " + std::to_string(i)) << i;
  }
  const std::string input_line = t.row(37) + t.row(38);
  rs.env.auto_assign = 0;
  for (int i = 1; i <= 8; ++i) line("[::x]line " + std::to_string(i));
  EXPECT_EQ(row_text(31), " その他大勢");
  for (int r = 32; r <= 36; ++r) EXPECT_EQ(row_text(r), std::string(r == 36 ? "●" : "　") + "[::x]line " + std::to_string(r - 28)) << r;
  EXPECT_EQ(t.row(37) + t.row(38), input_line);
  EXPECT_EQ(marker_rows(), std::vector<int>{36});
}

}  // namespace
}  // namespace chat3
