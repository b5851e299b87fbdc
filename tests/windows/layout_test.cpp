// The layouts: where each window stands, its title, its kept lines and how a redraw shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../incoming/receiving_fixture.h"
#include "windows/layout.h"
#include "windows/window_functions.h"

namespace chat3 {
namespace {

struct Layout : ::testing::Test, ReceivingFixture {
  Screen s = screen_of(rs);
  void fill_row(int r, char c) {
    at(t.p, r, 1);
    put_text(t.p, std::string(80, c));
  }
  std::string bytes(int r, int col, int n) const { return row_bytes(t.p, r).substr(col - 1, n); }
  void expect_attr(int r, int from, int to, uint8_t attr) const {
    for (int c = from; c <= to; ++c) EXPECT_EQ(t.attr(r, c), attr) << "row " << r << " column " << c;
  }
};

// The windows of each layout by the area's height: at 21 rows the layouts as they always were;
// taller, an even share for each window but the last, which ends on the area's last row.
TEST(LayoutGeometry, EveryCountFillsTheAreaAtEveryHeight) {
  struct Case {
    int area, count;
    std::vector<int> tops, text;
  } cases[] = {
      {21, 2, {1, 12}, {10, 9}},
      {21, 3, {1, 8, 15}, {6, 6, 6}},
      {21, 5, {1, 5, 9, 13, 17}, {3, 3, 3, 3, 4}},
      {21, 7, {1, 4, 7, 10, 13, 16, 19}, {2, 2, 2, 2, 2, 2, 2}},
      {22, 2, {1, 12}, {10, 10}},
      {22, 3, {1, 8, 15}, {6, 6, 7}},
      {22, 5, {1, 5, 9, 13, 17}, {3, 3, 3, 3, 5}},
      {22, 7, {1, 4, 7, 10, 13, 16, 19}, {2, 2, 2, 2, 2, 2, 3}},
      {36, 2, {1, 19}, {17, 17}},
      {36, 3, {1, 13, 25}, {11, 11, 11}},
      {36, 5, {1, 8, 15, 22, 29}, {6, 6, 6, 6, 7}},
      {36, 7, {1, 6, 11, 16, 21, 26, 31}, {4, 4, 4, 4, 4, 4, 5}},
      {116, 2, {1, 59}, {57, 57}},
      {116, 3, {1, 39, 77}, {37, 37, 39}},
      {116, 5, {1, 24, 47, 70, 93}, {22, 22, 22, 22, 23}},
      {116, 7, {1, 17, 33, 49, 65, 81, 97}, {15, 15, 15, 15, 15, 15, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " windows in " + std::to_string(c.area) + " rows");
    for (int w = 1; w <= c.count; ++w) {
      EXPECT_EQ(window_top(c.count, c.area, w), c.tops[w - 1]) << w;
      EXPECT_EQ(text_rows(c.count, c.area, w), c.text[w - 1]) << w;
      EXPECT_LE(text_rows(c.count, c.area, w), HISTORY_LINES) << "a redraw fills window " << w;
    }
    EXPECT_EQ(window_top(c.count, c.area, c.count) + text_rows(c.count, c.area, c.count), c.area)
        << "the last window ends on the area's last row";
  }
  for (int area : {21, 36, 116}) EXPECT_EQ(text_rows(1, area, 1), area);
}

TEST(LayoutGeometry, HistoriesHoldTheTallestWindowOfTheTallestScreen) {
  const int tallest_area = area_rows_for(MAX_SCREEN_ROWS);
  EXPECT_EQ(TALLEST_AREA_ROWS, tallest_area);
  int tallest = 0;
  for (int count : {2, 3, 5, 7})
    for (int w = 1; w <= count; ++w) tallest = std::max(tallest, text_rows(count, tallest_area, w));
  EXPECT_EQ(HISTORY_LINES, tallest);
}

TEST(LayoutGeometry, EntriesShownAndVisibleByCount) {
  struct Case {
    int count, others;  // the entry for everybody else
  } cases[] = {{2, 24}, {3, 23}, {5, 22}, {7, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(others_entry(c.count), c.others);
    for (int w = 1; w < c.count; ++w) EXPECT_EQ(shown_entry(c.count, w), w);
    EXPECT_EQ(shown_entry(c.count, c.count), c.others);
    // Visible: the member entries below the count and this layout's entry for everybody else.
    for (int e = 1; e <= 24; ++e)
      EXPECT_EQ(entry_visible(c.count, e), e < c.count || e == c.others) << e;
  }
  EXPECT_EQ(others_entry(1), 0);
  for (int e = 1; e <= 25; ++e) EXPECT_FALSE(entry_visible(1, e)) << e;
}

TEST(LayoutGeometry, HeightsAndFunctionsOfTheFiveLayoutsAndNoOther) {
  struct Case {
    int count, height, function;  // the height in a 21-row area
  } cases[] = {
      {1, 22, 37}, {7, 3, 38}, {5, 4, 39}, {3, 7, 40}, {2, 11, 41},
      {0, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}, {-1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(height_for_count(c.count, 21), c.height);
    EXPECT_EQ(layout_function(c.count), c.function);
  }
}

TEST_F(Layout, TitleRowsShowTheHandleInReverseAndWipeTwentyColumnsAfterIt) {
  struct Case {
    const char* name;
    std::string handle;  // entry 1's
    int window;
    std::string shown;   // reversed, from column 1
  } cases[] = {
      {"empty", "", 1, std::string(12, ' ')},
      {"short", handle_field("Taro"), 1, " Taro "},
      {"twenty bytes", "ABCDEFGHIJKLMNOPQRST", 1, " ABCDEFGHIJKLMNOPQRST "},
      {"full-width blank at the end", handle_field(sj("太郎　")), 1, sj(" 太郎 ")},
      {"the last window", handle_field("Taro"), 3, sj(" その他大勢 ")},
  };
  set_window_count(rs.windows, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_entry(rs.windows, 1).handle.assign(c.handle);
    const int r = window_top(3, 21, c.window);
    fill_row(r, 'x');
    draw_title(rs.windows, s, c.window);
    const int n = static_cast<int>(c.shown.size());
    EXPECT_EQ(bytes(r, 1, n), c.shown);
    expect_attr(r, 1, n, 0x70);
    EXPECT_EQ(bytes(r, n + 1, 20), std::string(20, ' '));
    expect_attr(r, n + 1, n + 20, NORMAL_ATTR);
    EXPECT_EQ(bytes(r, n + 21, 80 - n - 20), std::string(80 - n - 20, 'x')) << "the rest is not touched";
  }
}

TEST_F(Layout, HistoryKeepsTheNewestAndRefusesALineOverEightyBytes) {
  WindowEntry& e = window_entry(rs.windows, 5);
  add_history(e, "only");
  EXPECT_EQ(e.history.newest().str(), "only");
  EXPECT_TRUE(e.history.newest(1).empty());
  const int n = HISTORY_LINES + 2;
  for (int i = 1; i <= n; ++i) add_history(e, "line " + std::to_string(i));
  for (int i = 0; i < HISTORY_LINES; ++i) EXPECT_EQ(e.history[static_cast<size_t>(i)].str(), "line " + std::to_string(i + 3));
  add_history(e, std::string(81, 'a'));
  EXPECT_EQ(e.history.newest().str(), "line " + std::to_string(n)) << "nothing moves";
  EXPECT_EQ(e.history[0].str(), "line 3");
  add_history(e, std::string(80, 'b'));
  EXPECT_EQ(e.history.newest().str(), std::string(80, 'b'));
}

TEST_F(Layout, RedrawShowsTheNewestLinesOfEachWindowWithoutTheMarker) {
  WindowEntry& first = window_entry(rs.windows, 1);
  first.handle.assign(handle_field("Ann"));
  for (int i = 1; i <= 12; ++i) add_history(first, "ann " + std::to_string(i));
  add_history(window_entry(rs.windows, 2), "bob 1");
  add_history(window_entry(rs.windows, 2), "bob 2");
  add_history(window_entry(rs.windows, 23), "[::Cid]cid");
  rs.windows.marker_window = 1;
  rs.windows.marker_row = 3;
  for (int r = 1; r <= 21; ++r) fill_row(r, 'x');
  set_window_count(rs.windows, 3);
  redraw_windows(rs.windows, s);

  std::vector<std::string> want(21);
  want[0] = " Ann";
  for (int i = 0; i < 6; ++i) want[1 + i] = "　ann " + std::to_string(7 + i);
  want[7] = "";  // window 2: no handle
  want[8] = "　bob 1";
  want[9] = "　bob 2";
  want[14] = " その他大勢";
  want[15] = "　[::Cid]cid";
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(row_text(r), want[r - 1]) << "row " << r;
  EXPECT_EQ(rs.windows.marker_window, 0);
  EXPECT_EQ(rs.windows.next_row[1], 7) << "window 1 is full";
  EXPECT_EQ(rs.windows.next_row[2], 3);
  EXPECT_EQ(rs.windows.next_row[3], 2);

  // The single display area is not the windows' to draw.
  set_window_count(rs.windows, 1);
  fill_row(2, 'y');
  redraw_windows(rs.windows, s);
  EXPECT_EQ(row_text(2), std::string(80, 'y'));
}

// A taller screen: every layout fills the whole area, and a redraw after the screen grew shows
// as many of each window's newest lines as its rows now hold.
TEST_F(Layout, AtFortyRowsTheWindowsFillRowsOneToThirtySixWithTheirNewestLines) {
  struct Case {
    int count;
    std::vector<int> titles;  // the title rows, the last one for everybody else
  } cases[] = {
      {7, {1, 6, 11, 16, 21, 26, 31}},
      {5, {1, 8, 15, 22, 29}},
      {3, {1, 13, 25}},
      {2, {1, 19}},
  };
  for (int e = 1; e <= 24; ++e) {
    if (e <= 6) window_entry(rs.windows, e).handle.assign(handle_field("m" + std::to_string(e)));
    for (int i = 1; i <= 40; ++i) add_history(window_entry(rs.windows, e), std::to_string(e) + " said " + std::to_string(i));
  }
  set_screen_rows(t.p, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    for (int r = 1; r <= 40; ++r) fill_row(r, 'x');
    set_window_count(rs.windows, c.count);
    redraw_windows(rs.windows, s);
    for (int w = 1; w <= c.count; ++w) {
      const int title = c.titles[static_cast<size_t>(w - 1)];
      const int end = w < c.count ? c.titles[static_cast<size_t>(w)] - 1 : 36;
      const int e = w < c.count ? w : others_entry(c.count);
      EXPECT_EQ(row_text(title), w < c.count ? " m" + std::to_string(w) : " その他大勢") << "window " << w;
      // The newest line on the window's last row, the older ones above it in order.
      for (int r = title + 1; r <= end; ++r)
        EXPECT_EQ(row_text(r), "　" + std::to_string(e) + " said " + std::to_string(40 - (end - r)))
            << "window " << w << " row " << r;
    }
    for (int r = 37; r <= 40; ++r) EXPECT_EQ(row_text(r), std::string(80, 'x')) << "row " << r << " is not the area's";
  }
}

TEST_F(Layout, ClearingMembersKeepsTheOthersAndClearingTheOthersKeepsTheMembers) {
  for (int e : {1, 20, 21, 24}) {
    window_entry(rs.windows, e).handle.assign(e <= 20 ? handle_field("m" + std::to_string(e)) : "");
    add_history(window_entry(rs.windows, e), "kept " + std::to_string(e));
  }
  rs.windows.marker_window = 1;
  rs.windows.marker_row = 2;
  clear_member_entries(rs.windows);
  for (int e : {1, 20}) {
    EXPECT_TRUE(window_entry(rs.windows, e).handle.empty()) << e;
    EXPECT_TRUE(window_entry(rs.windows, e).history.newest().empty()) << e;
  }
  EXPECT_EQ(window_entry(rs.windows, 21).history.newest().str(), "kept 21");
  EXPECT_EQ(window_entry(rs.windows, 24).history.newest().str(), "kept 24");
  EXPECT_EQ(rs.windows.marker_window, 0);

  window_entry(rs.windows, 3).handle.assign(handle_field("m3"));
  add_history(window_entry(rs.windows, 3), "kept 3");
  clear_other_entries(rs.windows);
  EXPECT_TRUE(window_entry(rs.windows, 21).history.newest().empty());
  EXPECT_TRUE(window_entry(rs.windows, 24).history.newest().empty());
  EXPECT_EQ(window_entry(rs.windows, 3).handle.str(), handle_field("m3"));
  EXPECT_EQ(window_entry(rs.windows, 3).history.newest().str(), "kept 3");
}

TEST(WindowEntry, ANumberOutsideTheTableIsFatal) {
  WindowsState ws;
  for (int e : {0, 26}) {
    try {
      window_entry(ws, e);
      ADD_FAILURE() << e << " was accepted";
    } catch (const FatalError& f) {
      EXPECT_EQ(f.text, sj("配列要素番号が異常です。"));
    }
  }
}

}  // namespace
}  // namespace chat3
