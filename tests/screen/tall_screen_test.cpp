// The parts of the screen that follow the display area's height, at the standard 25 rows and
// on a 40-row screen: the views and their separator, the mouse rows, the boxes, the chooser,
// the input line, the two-stroke prompt and the label row.
#include <gtest/gtest.h>

#include <string>

#include "../incoming/receiving_fixture.h"
#include "app/mouse_routing.h"
#include "commands/file_view.h"
#include "input/input_line.h"
#include "keys/key_table.h"
#include "line/takeover.h"
#include "screen/chooser.h"
#include "screen/geometry.h"
#include "screen/labels.h"
#include "screen/popups.h"
#include "screen/views.h"

namespace chat3 {
namespace {

struct Size {
  int rows;
  int view_last;  // the view's last row
  int separator;
  int area_last;
  int input;  // the input line's first row
  int labels;
};

constexpr Size SIZES[] = {{25, 14, 15, 21, 22, 24}, {40, 29, 30, 36, 37, 39}};

struct TallScreen : ::testing::TestWithParam<Size>, ReceivingFixture {
  const Size& s = GetParam();
  TallScreen() {
    set_screen_rows(t.p, GetParam().rows);
    rs.paths.program_dir.assign("C:\\");
  }
  void store(int first, int last) {
    for (int i = first; i <= last; ++i) store_line(screen, NORMAL_ATTR, "line " + std::to_string(i));
  }
  std::string text(int r) const { return row_text(r); }
  // The line number on row r ("line 12" -> 12), 0 for any other row.
  int number(int r) const {
    const std::string t = text(r);
    return t.rfind("line ", 0) == 0 ? std::stoi(t.substr(5)) : 0;
  }
};

TEST_P(TallScreen, GeometryGivesTheRows) {
  EXPECT_EQ(view_rows(t.p), s.view_last);
  EXPECT_EQ(separator_row(t.p), s.separator);
  EXPECT_EQ(area_rows(t.p), s.area_last);
  EXPECT_EQ(input_row(t.p), s.input);
  EXPECT_EQ(label_row(t.p), s.labels);
}

TEST_P(TallScreen, BackscrollViewFillsItsRowsAboveTheSeparatorAndLeavingFillsTheArea) {
  store(1, 100);
  line_back(screen);
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  // The view opens on what the display area showed on its top rows.
  EXPECT_EQ(number(1), 101 - s.area_last);
  EXPECT_EQ(number(s.view_last), 100 - s.area_last + s.view_last);
  EXPECT_EQ(row_bytes(t.p, s.separator), std::string(80, '\x06'));
  EXPECT_EQ(number(s.separator + 1), 0) << "the live rows are not the view's";
  view_page_back(screen);
  EXPECT_EQ(number(1), 101 - s.area_last - PAGE);
  line_forward(screen);
  EXPECT_EQ(number(s.view_last), 101 - s.area_last - PAGE + s.view_last) << "scrolls in at the view's last row";
  EXPECT_EQ(row_bytes(t.p, s.separator), std::string(80, '\x06')) << "the separator stays";
  leave_view(screen);
  EXPECT_EQ(number(1), 101 - s.area_last);
  EXPECT_EQ(number(s.area_last), 100);
}

TEST_P(TallScreen, LinesBehindTheViewMarkItsSeparator) {
  store(1, 50);
  line_back(screen);
  note_line_behind_view(screen, false);
  EXPECT_EQ(row_bytes(t.p, s.separator).substr(76, 4), sj("新着"));
  EXPECT_EQ(number(s.separator - 1), 50 - s.area_last + s.view_last) << "the view's last row keeps its line";
}

TEST_P(TallScreen, MouseUpperHalfOfTheViewPagesBackTheRestAndTheSeparatorForward) {
  store(1, 200);
  init_line_editor(rs.input, rs.screen);
  const int half = s.view_last / 2;  // 7 at 25 rows
  left_button_action(rs, 1);         // opens
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  const int opened = number(1);
  const struct {
    int row;
    int moved;  // lines the top moves
  } cases[] = {{1, -PAGE}, {half, -PAGE}, {half + 1, PAGE}, {s.separator, PAGE}, {s.separator + 1, 0},
               {s.area_last, 0}};
  int expected = opened;
  for (const auto& c : cases) {
    left_button_action(rs, c.row);
    expected += c.moved;
    EXPECT_EQ(number(1), expected) << "row " << c.row;
  }
  right_button_action(rs, s.separator + 1);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::backscroll) << "below the separator the right button clears the line";
  right_button_action(rs, s.separator);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
}

TEST_P(TallScreen, FileViewFillsItsRowsAndItsEdgeSitsOnTheSeparatorRow) {
  std::string file;
  for (int i = 1; i <= 100; ++i) file += "line " + std::to_string(i) + "\r\n";
  t.write_host_file("CHAT3.HLP", file);
  help_function(rs.commands, screen, rs.paths.program_dir.view());
  ASSERT_EQ(rs.screen.view_mode, ViewMode::file_view);
  EXPECT_EQ(number(1), 1);
  EXPECT_EQ(number(s.view_last), s.view_last);
  EXPECT_EQ(row_bytes(t.p, s.separator).substr(36, 6), " file ");
  EXPECT_EQ(number(s.separator + 1), 0);
  view_end_function(screen);
  EXPECT_EQ(number(s.view_last), 100);
  EXPECT_EQ(number(1), 101 - s.view_last);
  view_back_function(screen);
  EXPECT_EQ(number(1), 100 - s.view_last);
  EXPECT_EQ(number(s.view_last), 99);
}

TEST_P(TallScreen, BoxesStandOnTheInputLine) {
  open_status_box(screen, "ABCD");
  EXPECT_NE(text(s.input).find("ABCD"), std::string::npos);
  close_status_box(screen);
  EXPECT_EQ(text(s.input), "");
  // A termination in the middle of the message box's wait leaves it on the grid.
  t.machine.signal(SIGNAL_TERMINATE, 500);
  EXPECT_THROW(message_box(screen, "WXYZ"), TerminateRequest);
  EXPECT_EQ(t.attr(s.input - 2, 36), NORMAL_ATTR);
  for (int r = s.input - 1; r <= s.input + 1; ++r) EXPECT_EQ(t.attr(r, 36), 0x70) << r;
  EXPECT_EQ(t.attr(s.input + 2, 36), NORMAL_ATTR);
  EXPECT_NE(text(s.input).find("WXYZ"), std::string::npos);
}

TEST_P(TallScreen, InputLineLabelsAndTheOfflineSignOnTheirRows) {
  init_line_editor(rs.input, rs.screen);
  show_input_prompt(rs.input, screen);
  EXPECT_NE(text(s.input), "");
  EXPECT_EQ(text(s.input - 1), "");
  reset_labels(screen);
  draw_label_row(screen);
  EXPECT_EQ(text(s.labels).substr(0, 6), " SHIFT");
  EXPECT_EQ(text(s.labels - 1), "");
  rs.line.offline_sign = true;
  redraw_offline_sign(rs.line, t.p);
  EXPECT_EQ(t.attr(s.labels, 79), 0x4F);
  EXPECT_EQ(t.attr(s.rows, 79), NORMAL_ATTR);
}

TEST_P(TallScreen, ChooserStandsOnTheInputLineAndShowsWhatTheRowsHold) {
  const int page_rows = s.input - 2;  // between a top edge on row 1 and a bottom edge on the input line's second row
  begin_chooser(screen, "LIST", label_row(t.p), 70);
  for (int i = 1; i <= 45; ++i) add_item(screen, "item" + std::to_string(i));
  ASSERT_TRUE(open_chooser(screen, 1));
  const ChooserState& c = rs.screen.chooser;
  EXPECT_EQ(c.visible_rows, page_rows);
  EXPECT_EQ(c.top_row + c.visible_rows + 1, s.input + 1) << "the bottom edge on the input line's second row";
  EXPECT_EQ(c.top_row, 2);
  const std::string pages = s.rows == 25 ? "1/3" : "1/2";
  EXPECT_NE(text(c.top_row).find(pages), std::string::npos) << text(c.top_row);
  close_chooser(screen);

  // A short list hangs from the same bottom edge.
  begin_chooser(screen, "T", label_row(t.p), 70);
  add_item(screen, "one");
  add_item(screen, "two");
  ASSERT_TRUE(open_chooser(screen, 1));
  EXPECT_EQ(c.top_row, s.input - 2);
  EXPECT_NE(text(s.input).find("two"), std::string::npos);
  close_chooser(screen);

  // Lettered lists keep one letter for each item of a page.
  rs.env.letter_keys = 1;
  begin_chooser(screen, "L", label_row(t.p), 70);
  for (int i = 1; i <= 45; ++i) add_item(screen, "item" + std::to_string(i));
  ASSERT_TRUE(open_chooser(screen, 1));
  EXPECT_EQ(c.visible_rows, 20);
  EXPECT_EQ(c.top_row + c.visible_rows + 1, s.input + 1);
  close_chooser(screen);
}

INSTANTIATE_TEST_SUITE_P(Rows, TallScreen, ::testing::ValuesIn(SIZES),
                         [](const auto& info) { return std::to_string(info.param.rows) + "Rows"; });

}  // namespace
}  // namespace chat3
