// Lines that arrive while a view covers the upper rows leave a mark on its separator row until
// the user looks.
#include <gtest/gtest.h>

#include "../incoming/receiving_fixture.h"
#include "screen/popups.h"
#include "screen/views.h"
#include "app/run_state.h"
#include "windows/window_functions.h"

namespace chat3 {
namespace {

// Opens a view over the upper rows, feeds conversation lines in behind it and reads the right end
// of row 15, where a mark shows that something is waiting. What is drawn there goes with the flag
// rs.screen.behind.lines, so several tests check both. One parameterised suite varies the lines
// that arrive, another the movement made afterwards. The order matters: the view has to be open
// before a line arrives, since a line shown in the display area is already seen and leaves nothing
// waiting.
const std::string SEPARATOR(80, '\x06');
constexpr uint8_t LINES_ATTR = 0x60;     // black on yellow
constexpr uint8_t FOR_USER_ATTR = 0x4F;  // bright white on red

// The handle and the highlighted name are what turn a line into a mention: "hi Me" for the first,
// a line spoken by Bob for the second. The forty earlier lines give the view enough history to
// scroll through.
struct BehindView : ::testing::Test, ReceivingFixture {
  BehindView() {
    rs.incoming.my_handle.assign("Me                  ");
    rs.members.highlight_list[0].assign("Bob                 ");
    for (int i = 1; i <= 40; ++i) line("[::Ann]earlier " + std::to_string(i));
  }
  // Offset 76 counts from 0, so this is columns 77 to 80: four bytes, room for two double-byte
  // characters. Expected texts therefore go through sj() before the comparison.
  std::string mark() const { return row_bytes(t.p, 15).substr(76); }
  // The row as it should stand with nothing waiting: the separator whole, in yellow.
  void expect_plain_separator() const {
    EXPECT_EQ(row_bytes(t.p, 15), SEPARATOR);
    // Equal bytes would not reveal a colour left over from a mark, so the attribute of each column
    // is compared too.
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(t.attr(15, c), 0x06) << "column " << c;
  }
};

// The lines are fed in order once the view is open. With an empty mark the test returns before it
// reads attr, so the 0 in the last case is never compared.
struct ArrivalCase {
  const char* name;
  std::vector<const char*> lines;
  const char* mark;  // UTF-8; empty: the separator stays whole
  uint8_t attr;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in a failure;
// without it the struct would appear as raw bytes.
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

struct Arrival : BehindView, ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(Arrival, MarksTheSeparator) {
  const ArrivalCase& c = GetParam();
  view_back_function(screen);
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  // A copy, taken after the view is drawn and before any line arrives, so that later differences
  // come from the arrivals alone.
  const Grid upper = t.p.console.grid;
  for (const char* l : c.lines) line(l);
  if (*c.mark == '\0') {
    expect_plain_separator();
    return;
  }
  EXPECT_EQ(mark(), sj(c.mark));
  EXPECT_EQ(t.attr(15, 77), c.attr);
  EXPECT_EQ(t.attr(15, 80), c.attr);
  // Only the four cells of the mark change above the live rows.
  for (int r = 1; r <= 15; ++r)
    for (int col = 1; col <= (r == 15 ? 76 : 80); ++col)
      ASSERT_EQ(t.p.console.grid[r - 1][col - 1], upper[r - 1][col - 1]) << "row " << r << " column " << col;
}

// A mention outranks ordinary lines whichever comes first: "hi Me" followed by two plain lines
// still shows 指名. Test names are built from the index because GoogleTest does not accept the
// spaces in the case names.
INSTANTIATE_TEST_SUITE_P(
    Lines, Arrival,
    ::testing::Values(
        ArrivalCase{"an ordinary line", {"[::Ann]hello"}, "新着", LINES_ATTR},
        ArrivalCase{"a line without a speaker", {"the service speaks"}, "新着", LINES_ATTR},
        ArrivalCase{"a mention of the user", {"[::Ann]hi Me"}, "指名", FOR_USER_ATTR},
        ArrivalCase{"a highlighted speaker", {"[::Bob]hello"}, "指名", FOR_USER_ATTR},
        ArrivalCase{"a mention outlasts later lines", {"[::Ann]hi Me", "[::Ann]more", "[::Carl]x"}, "指名",
                    FOR_USER_ATTR},
        ArrivalCase{"a mention after lines", {"[::Ann]one", "[::Ann]hi Me"}, "指名", FOR_USER_ATTR},
        ArrivalCase{"the user's own naming is no mention", {"[::Me]it is Me"}, "新着", LINES_ATTR},
        ArrivalCase{"nothing arrives", {}, "", 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(BehindView, AHiddenCommandResponseLeavesNoMark) {
  rs.env.show_commands = 0;
  view_back_function(screen);
  line("[::Host]list|a [x] b");
  expect_plain_separator();
}

TEST_F(BehindView, NoViewNoMark) {
  line("[::Ann]hi Me");
  // The mention was shown as it arrived, so opening a view afterwards must not bring up a mark for
  // it.
  EXPECT_FALSE(rs.screen.behind.lines);
  view_back_function(screen);
  expect_plain_separator();
}

// Each way of looking, after a mention behind a view scrolled two lines back.
struct LookCase {
  const char* name;
  void (*look)(Screen&);
  bool cleared;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

struct Looking : BehindView, ::testing::WithParamInterface<LookCase> {};

TEST_P(Looking, ClearsTheMarkOnlyWhenTheEndIsShown) {
  const LookCase& c = GetParam();
  // The first call opens the view at the end of the conversation; the next two scroll back a line
  // each.
  view_back_function(screen);
  view_back_function(screen);
  view_back_function(screen);
  line("[::Ann]hi Me");
  ASSERT_EQ(mark(), sj("指名"));
  c.look(screen);
  EXPECT_EQ(rs.screen.behind.lines, !c.cleared);
  if (rs.screen.view_mode == ViewMode::none) {
    // Back in the display area; a view opened again starts with nothing waiting.
    EXPECT_EQ(row_text(21), "[::Ann]hi Me");
    // The check below reads a view's separator row, so a view has to be open again.
    view_back_function(screen);
  }
  if (c.cleared) expect_plain_separator();
  else EXPECT_EQ(mark(), sj("指名"));
}

// The line that arrived lengthens the conversation, so the way to its end is two lines scrolled
// back plus one new one. Three steps forward clear the mark; two only reach the place where the
// view opened.
INSTANTIATE_TEST_SUITE_P(
    Ways, Looking,
    ::testing::Values(
        LookCase{"the view closes", view_close_function, true},
        LookCase{"the view goes to its end", view_end_function, true},
        LookCase{"forward to the end: three lines", [](Screen& s) { for (int i = 0; i < 3; ++i) view_forward_function(s); },
                 true},
        LookCase{"two lines forward are not the end", [](Screen& s) { for (int i = 0; i < 2; ++i) view_forward_function(s); },
                 false},
        LookCase{"a page forward passes the end", view_page_forward, true},
        LookCase{"further back", view_back_function, false},
        LookCase{"the start", view_start_function, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(BehindView, MovingWithNothingWaitingChangesNoCell) {
  view_back_function(screen);
  // The first step back only opens the view, so two more back and two forward must end on exactly
  // this grid, colours included.
  const Grid opened = t.p.console.grid;
  view_back_function(screen);
  view_back_function(screen);
  view_forward_function(screen);
  view_forward_function(screen);
  EXPECT_EQ(t.p.console.grid, opened);
  view_end_function(screen);
  EXPECT_EQ(t.p.console.grid, opened);
}

// Member windows give way to the view; a line for one of them is behind it until they are back.
TEST_F(BehindView, MemberWindowsHiddenByTheView) {
  three_windows_function(rs.windows, screen, rs.keys.key_table);
  ASSERT_EQ(rs.windows.window_count, 3);
  view_back_function(screen);
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  line("[::Ann]for window one");
  EXPECT_EQ(mark(), sj("新着"));
  view_close_function(screen);
  EXPECT_EQ(rs.windows.window_count, 3) << "the layout is back";
  EXPECT_FALSE(rs.screen.behind.lines);
  EXPECT_NE(row_text(15).find("その他大勢"), std::string::npos) << "row 15 is window 3's title again";
}

TEST_F(BehindView, FileViewKeepsTheMarkUntilItCloses) {
  view_back_function(screen);
  rs.screen.view_mode = ViewMode::file_view;  // no file behind it: its operations only close
  line("[::Ann]hello");
  EXPECT_EQ(mark(), sj("新着"));
  view_forward_function(screen);
  view_end_function(screen);
  EXPECT_EQ(mark(), sj("新着")) << "the file's end is not the conversation's";
  // Leaving the file view brings the conversation back into sight, and that is what clears the
  // flag.
  view_close_function(screen);
  EXPECT_FALSE(rs.screen.behind.lines);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
}

TEST_F(BehindView, MonochromeSetDrawsTheLinesMarkInReverseWhite) {
  select_monochrome_colours(screen);
  view_back_function(screen);
  line("[::Ann]hello");
  // The same mark has attribute 0x60 in the ordinary colours, so this shows that the colour
  // follows the selected set.
  EXPECT_EQ(t.attr(15, 77), 0x70);
}

}  // namespace
}  // namespace chat3
