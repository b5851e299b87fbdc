/*
 * Exercises the boxes drawn over the screen, the saved rows, line fitting and the small time,
 * text, colour and keyboard helpers on a fake machine. Tests usually paint rows with a known
 * letter and colour, make the calls, and compare the grid, the attributes or the terminal output
 * with what was there before. Durations are read from the machine's own clock, so they are exact.
 * The box depth and the saved-rows flag live in the popup state, which makes the pairing of open
 * with close and of save with restore part of what is checked.
 */
#include "screen/popups.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "support/screen_rig.h"
#include "support/helpers.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

// The rig must stay the first member: the two references bind to its parts, and members are
// initialised in the order they are declared.
struct PopupsTest : ::testing::Test {
  ScreenRig t;
  Screen& screen = t.screen;
  Platform& p = t.p;

  void fill_row(int row, char c, uint8_t attr) {
    at(p, row, 1);
    set_attribute(p, attr);
    for (int i = 0; i < SCREEN_COLS; ++i) put_char(p, static_cast<KeyCode>(c));
    // Later output must not inherit the fill colour; the blank before the status box is drawn in
    // the current colour and is expected to be normal.
    set_normal(p);
  }
};

TEST_F(PopupsTest, StatusBoxIsCentredWithABlankBeforeIt) {
  fill_row(22, 'x', 0x05);
  open_status_box(screen, sj("初期化中"));
  // 8 bytes: 12 columns wide at 34 to 45, a half-width blank in the current colour at 33.
  EXPECT_EQ(cell_at(p, 22, 32).ch, 'x');
  EXPECT_EQ(cell_at(p, 22, 33).ch, ' ');
  // The row was filled with 0x05, so a normal attribute shows that the blank takes the current
  // colour and not that of the cell it covers.
  EXPECT_EQ(cell_at(p, 22, 33).attr, NORMAL_ATTR);
  // The 8 columns of text get a full-width blank of 2 columns on each side, which makes 12.
  for (int c = 34; c <= 45; ++c) EXPECT_EQ(t.attr(22, c), 0x2F) << c;
  EXPECT_EQ(cell_at(p, 22, 46).ch, 'x');
  // Offsets are UTF-8 bytes here. The 32 letters before the box take one byte each, so offset 32
  // is column 33; each full-width character then takes three bytes.
  EXPECT_EQ(t.row(22).substr(32, 1 + 3 + 12 + 3), " 　初期化中　");
  EXPECT_FALSE(p.console.hw_visible);
  close_status_box(screen);
  // The blank in column 33 is undone too, not just the box itself.
  EXPECT_EQ(t.row(22), std::string(80, 'x'));
  EXPECT_TRUE(p.console.hw_visible);
}

TEST_F(PopupsTest, OnlyTheOutermostStatusBoxShowsAndTheLastCloseRestores) {
  fill_row(22, 'y', 0x07);
  open_status_box(screen, sj("初期化中"));
  const std::string shown = t.row(22);
  // The inner box only raises the depth to 2, and its text is not drawn. The first close brings
  // the depth to 1 and leaves the outer box standing.
  open_status_box(screen, sj("別の箱です"));
  EXPECT_EQ(t.row(22), shown);
  EXPECT_EQ(t.state.popups.status_depth, 2);
  close_status_box(screen);
  EXPECT_EQ(t.row(22), shown);
  close_status_box(screen);
  EXPECT_EQ(t.row(22), std::string(80, 'y'));
  EXPECT_EQ(t.state.popups.status_depth, 0);
}

TEST_F(PopupsTest, ClosingWithNoBoxOnlyShowsTheCursor) {
  fill_row(22, 'z', 0x07);
  // Hidden beforehand, so that the surplus close has something to show.
  hide_cursor(p);
  close_status_box(screen);
  EXPECT_TRUE(p.console.hw_visible);
  // The depth stops at 0 and does not go negative, so a surplus close cannot unbalance a later
  // open.
  EXPECT_EQ(t.state.popups.status_depth, 0);
  EXPECT_EQ(t.row(22), std::string(80, 'z'));
}

TEST_F(PopupsTest, MessageBoxBeepsStaysASecondAndLeavesRowsAsTheyWere) {
  // Rows 20 to 24 get the letters a to e and the attributes 2 to 6, so a row put back in the wrong
  // place or colour would be noticed.
  for (int r = 20; r <= 24; ++r) fill_row(r, static_cast<char>('a' + r - 20), static_cast<uint8_t>(r - 18));
  Grid before = p.console.grid;
  t.machine.type("k");  // a key pressed before the box stays queued
  const int64_t start = t.machine.now;
  // Cleared so that the bell and the text found below can only come from this box.
  t.machine.terminal_output.clear();
  message_box(screen, sj("環境を初期化しました"));
  // 1000 ms on the 55 ms timer: 18 ticks.
  EXPECT_EQ(t.machine.now - start, 990);
  EXPECT_NE(t.machine.terminal_output.find('\a'), std::string::npos);
  // The box was on the terminal while it waited.
  EXPECT_NE(t.machine.terminal_output.find("環境を初期化しました"), std::string::npos);
  EXPECT_TRUE(p.console.grid == before);
  // Unlike closing a status box, the message box leaves the cursor hidden.
  EXPECT_FALSE(p.console.hw_visible);
  KeyCode k = 0;
  pump(p);
  ASSERT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 'k');
}

TEST_F(PopupsTest, MessageBoxGeometry) {
  for (int r = 21; r <= 23; ++r) fill_row(r, '.', 0x07);
  // A termination in the middle of the wait leaves the box on the grid to look at.
  t.machine.signal(SIGNAL_TERMINATE, 500);
  EXPECT_THROW(message_box(screen, "ABCD"), TerminateRequest);
  // 4 bytes: 8 columns, 36 to 43.
  for (int r = 21; r <= 23; ++r) {
    EXPECT_EQ(t.attr(r, 35), NORMAL_ATTR) << r;
    EXPECT_EQ(t.attr(r, 44), NORMAL_ATTR) << r;
    for (int c = 36; c <= 43; ++c) EXPECT_EQ(t.attr(r, c), 0x70) << r << "," << c;
  }
  // Offset 34 is column 35: one dot of the old row, the 8 columns of the box, and the dot in
  // column 44.
  EXPECT_EQ(t.row(21).substr(34, 10), "." + std::string(8, ' ') + ".");
  // Twelve bytes for ten columns, because the two full-width blanks take three bytes each in
  // UTF-8.
  EXPECT_EQ(t.row(22).substr(34, 12), ".　ABCD　.");
  EXPECT_EQ(t.row(23), t.row(21));
}

TEST_F(PopupsTest, MessageBoxOverAStatusBoxLeavesTheStatusBox) {
  fill_row(22, 'q', 0x07);
  open_status_box(screen, sj("初期化中"));
  const std::string with_box = t.row(22);
  // The message box covers row 22 as well. It puts back what it found, status box included, and
  // the row saved under the status box must survive for the close below.
  message_box(screen, "ABCD");
  EXPECT_EQ(t.row(22), with_box);
  close_status_box(screen);
  EXPECT_EQ(t.row(22), std::string(80, 'q'));
}

TEST_F(PopupsTest, ShortNoticeLastsHalfASecond) {
  const int64_t start = t.machine.now;
  notice_registered(screen);
  EXPECT_EQ(t.machine.now - start, 495);  // 9 ticks
  EXPECT_NE(t.machine.terminal_output.find("登録"), std::string::npos);
  EXPECT_EQ(t.state.popups.status_depth, 0);
}

TEST_F(PopupsTest, SavedRowsComeBackAndASecondSaveIsFatal) {
  fill_row(3, 'm', 0x02);
  fill_row(4, 'n', 0x03);
  const Grid before = p.console.grid;
  // The arguments are the first row and a count, so this saves rows 3 and 4.
  save_rows(screen, 3, 2);
  // Wiped so that the old text can only come back from the saved copy.
  erase_rows(p, 1, 24);
  try {
    // There is room for one save at a time, even for other rows. The refused call leaves the first
    // copy intact, as the restore below shows.
    save_rows(screen, 5, 1);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text, sj("ＶＲＡＭ退避エラー"));
  }
  restore_rows(screen);
  EXPECT_EQ(t.row(3), std::string(80, 'm'));
  EXPECT_EQ(t.attr(4, 1), 0x03);
  EXPECT_TRUE(p.console.grid[4] == before[4]);
  EXPECT_FALSE(t.state.popups.rows_saved);
  restore_rows(screen);  // nothing saved: nothing happens
  EXPECT_EQ(t.row(3), std::string(80, 'm'));
}

TEST_F(PopupsTest, MoreThanTwentyFiveRowsIsFatal) {
  EXPECT_THROW(save_rows(screen, 1, 26), FatalError);
  // 25 rows are the limit. This call also shows that the refused one left nothing marked as saved,
  // since a second save would be fatal.
  save_rows(screen, 1, 25);
  EXPECT_TRUE(t.state.popups.rows_saved);
}

TEST_F(PopupsTest, ScreenSaveAreaIsReservedOnceAndFailsFatallyWithoutMemory) {
  t.machine.free_memory = 100;
  try {
    reserve_screen_save(screen);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text, sj("メモリ不足で起動できません。"));
  }
  t.machine.free_memory = 600 * 1024;
  // The failed attempt must not count as a reservation, or this call would take no memory and the
  // last check would fail.
  reserve_screen_save(screen);
  const size_t used = p.memory.in_use;
  reserve_screen_save(screen);
  EXPECT_EQ(p.memory.in_use, used);
  release_screen_save(screen);
  EXPECT_LT(p.memory.in_use, used);
}

TEST(FitLine, Cases) {
  const std::string kanji40 = repeated(sj("漢"), 40);
  // Each case gives the piece that fits the width and the rest left for the next line. TABs fill
  // up to 7, 15 and so on: "ab" gets 5 blanks, "abcdefg" gets 8. A double-byte character is not
  // split, so 40 of them in 79 columns give 39, or 78 bytes, and the last goes to the rest.
  struct Case {
    std::string text;
    int width;
    std::string piece;
    std::string rest;
  } cases[] = {
      {"ab\tc", 79, "ab     c", ""},
      {"abcdefg\th", 79, "abcdefg        h", ""},
      {"a\rb\x1b" "c", 79, "abc", ""},
      {"abcdef", 4, "abcd", "ef"},
      {kanji40, 79, kanji40.substr(0, 78), kanji40.substr(78)},
      {"a" + sj("漢"), 2, "a", sj("漢")},
      {"", 79, "", ""},
      {"abc\tx", 5, "abc", "\tx"},  // the TAB's blanks do not fit: it stays
      {"abc" + sj("漢") + "\tx", 79, "abc" + sj("漢") + "  x", ""},  // the TAB after a double-byte character
      {"ab\x8A\x1b" "c", 79, "abc", ""},  // a lead byte without its trail, then a control
      {"ab\x8A", 79, "ab\x8A", ""},         // a lead byte that ends the text stands for itself
      {"abc" + sj("漢") + "d", 4, "abc", sj("漢") + "d"},
      {"abc" + sj("漢") + "d", 5, "abc" + sj("漢"), "d"},
      {std::string(300, 'a') + "b", 290, std::string(256, 'a'), ""},  // no more than the piece holds, the rest dropped
  };
  for (const Case& c : cases) {
    const FittedLine f = fit_line(c.text, c.width);
    EXPECT_EQ(f.piece.str(), c.piece) << c.text;
    EXPECT_EQ(std::string(f.rest), c.rest) << c.text;
  }
}

TEST_F(PopupsTest, SecondsSinceCrossesMidnight) {
  t.machine.start_time = {2026, 10, 9, 6, 23, 59, 50};
  const long start = seconds_now(screen);
  EXPECT_EQ(start, 23 * 3600 + 59 * 60 + 50);
  // 15 seconds later the clock reads 00:00:05, so the plain difference is 5 - 86390 = -86385;
  // adding the day's 86400 gives 15.
  t.machine.now += 15000;
  EXPECT_EQ(seconds_since(screen, start), 15);
}

TEST(SmallHelpers, SecondsBetweenTwoTimesOfDay) {
  EXPECT_EQ(seconds_between(100, 160), 60);
  // Equal times mean no time at all, not a whole day.
  EXPECT_EQ(seconds_between(160, 160), 0);
  EXPECT_EQ(seconds_between(86390, 5), 15);  // 23:59:50 to 00:00:05: one midnight crossed
}

TEST(SmallHelpers, DigitsBlanksAndTrimming) {
  EXPECT_EQ(two_digits(7), "07");
  EXPECT_EQ(two_digits(0), "00");
  EXPECT_EQ(two_digits(12), "12");
  EXPECT_TRUE(is_blank_char(0x20));
  EXPECT_TRUE(is_blank_char(0x8140));
  EXPECT_FALSE(is_blank_char(','));
  EXPECT_FALSE(is_blank_char(0x8141));
  // Commas, the full-width one included, and TABs are trimmed at the ends although commas do not
  // count as blank characters. The blank between the words stays.
  EXPECT_EQ(trim_blanks(sj("　, ab c、\t")), "ab c");
  // A trail byte that looks like a comma is part of its character, not a separator.
  const std::string kanji_ending_in_comma = "\x89\x2C";
  EXPECT_EQ(trim_blanks(" " + kanji_ending_in_comma + " "), kanji_ending_in_comma);
  EXPECT_EQ(trim_blanks("   "), "");
}

TEST_F(PopupsTest, MonochromeSetTurnsColoursWhite) {
  EXPECT_EQ(colour_attr(t.state.popups, GREEN), 0x02);
  EXPECT_EQ(reverse_attr(t.state.popups, CYAN), 0x30);
  // The list starts in reverse cyan but turns plain white below, not reverse white.
  EXPECT_EQ(list_colour(t.state.popups), 0x30);
  select_monochrome_colours(screen);
  // Only these three colours change; the other five keep their own values, plain and reversed.
  for (uint8_t c : {GREEN, CYAN, YELLOW}) {
    EXPECT_EQ(colour_attr(t.state.popups, c), 0x07);
    EXPECT_EQ(reverse_attr(t.state.popups, c), 0x70);
  }
  for (uint8_t c : {BLACK, BLUE, RED, MAGENTA, WHITE}) EXPECT_EQ(colour_attr(t.state.popups, c), c);
  EXPECT_EQ(reverse_attr(t.state.popups, RED), 0x40);
  EXPECT_EQ(list_colour(t.state.popups), 0x07);
}

TEST_F(PopupsTest, TypeaheadIsFlushedAndEscapeIsSeen) {
  t.machine.type("abc");
  flush_typeahead(screen);
  KeyCode k = 0;
  // Brings in whatever the machine might still hold, so the empty poll covers more than the queue.
  pump(p);
  EXPECT_FALSE(poll_key(p, k));
  push_key(p, 27);
  EXPECT_TRUE(escape_pressed(screen));
  push_key(p, 'x');
  EXPECT_FALSE(escape_pressed(screen));
  EXPECT_FALSE(escape_pressed(screen));
}

// The flush looks at the keyboard once and drops everything that is there: the pushed key,
// the type-ahead, a special key half handed out, a shifted key, a paste. An Escape sequence
// still arriving is no key yet and stays for the keys after it.
TEST_F(PopupsTest, TypeaheadFlushLooksOnceAndDropsEveryKeyThere) {
  assign_keys(p, "PF1-long");
  t.machine.press(PF1);
  pump(p);
  KeyCode k = 0;
  ASSERT_TRUE(poll_key(p, k));
  ASSERT_EQ(k, 'l');  // "ong" still to hand out
  push_key(p, 'p');
  type_ahead(p, "ahead");
  t.machine.type("abc");
  t.machine.press(CSUP, MOD_SHIFT);
  t.machine.type("\x1b[200~pasted\x1b[201~");
  t.machine.type("\x1b[");
  const int before = t.machine.waits;
  flush_typeahead(screen);
  // One look bounds the flush, even though keys are waiting in several places at once.
  EXPECT_EQ(t.machine.waits - before, 1);
  EXPECT_FALSE(p.keyboard.undecoded.empty()) << "the sequence still arriving is kept";
  // Completes the kept Escape and bracket into the cursor-down sequence, which gives 0x1f.
  t.machine.type("B");
  pump(p);
  ASSERT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 0x1f) << "and completes into the key after the flush";
  EXPECT_FALSE(poll_key(p, k));
}

TEST_F(PopupsTest, FrontEndSwitchedOnlyWhenEnabled) {
  // Both commands are set from the start, so an empty list below can only be due to the switch
  // being off.
  t.machine.env["FEPON"] = "fep-on";
  t.machine.env["FEPOFF"] = "fep-off";
  fep_on_if_enabled(screen);
  fep_off_if_enabled(screen);
  EXPECT_TRUE(t.machine.detached.empty());
  t.env.fep_control = 1;
  fep_on_if_enabled(screen);
  fep_off_if_enabled(screen);
  // One program started for each of the two calls.
  EXPECT_EQ(t.machine.detached.size(), 2u);
}

}  // namespace
}  // namespace chat3
