// The list chooser: placement, pages, keys, letters, digits, the idle limit, option strings.
#include <gtest/gtest.h>

#include <algorithm>

#include "screen/chooser.h"
#include "screen/labels.h"
#include "app/run_state.h"
#include "support/helpers.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

// Drives the list chooser through the bytes a terminal would send. A test builds a list, opens it
// on a starting item, types keys and lets chooser_pass turn them into cursor moves, page turns or
// an outcome; close_chooser then puts the screen back and returns whether an item was chosen.
// run_chooser and choose_option go through that whole sequence in one call, so their keys are
// queued beforehand with delays. A page holds 20 rows, and the item under the cursor is page_start
// plus page_cursor: 40 and 5 make item 45.
const char* UP = "\x1b[A";
const char* DOWN = "\x1b[B";
const char* RIGHT = "\x1b[C";
const char* LEFT = "\x1b[D";
const char* SHIFT_UP = "\x1b[1;2A";
const char* SHIFT_DOWN = "\x1b[1;2B";
const char* SHIFT_LEFT = "\x1b[1;2D";

struct ChooserFixture : ::testing::Test {
  TestSystem t;
  // A reference into t, so t has to be declared before it.
  ChooserState& c = t.rs.screen.chooser;

  // Leaves the list unopened, so that a test can check the placement or choose the starting item
  // first.
  void build(int n, std::string_view title = "LIST", int row = 24, int col = 70) {
    begin_chooser(screen_of(t.rs), title, row, col);
    for (int i = 1; i <= n; ++i) add_item(screen_of(t.rs), "item" + std::to_string(i));
  }
  bool input_pending() {
    const Keyboard& kb = t.p.keyboard;
    // A key passes through several stages between the terminal and the chooser. Leaving one out
    // would let press() stop while a key is still on its way.
    return !t.machine.keys.empty() || !kb.events.empty() || !kb.delivering.empty() ||
           !kb.undecoded.empty() || kb.pushed != 0;
  }
  // Types the bytes and runs the chooser until they are taken.
  void press(const std::string& bytes) {
    t.machine.type(bytes, 10);
    // The limit of 20 passes keeps a key that is never taken from hanging the test. The loop also
    // ends at the first outcome, because the chooser has then finished.
    for (int i = 0; i < 20 && input_pending() && c.outcome == ChooserOutcome::none; ++i)
      chooser_pass(screen_of(t.rs));
  }
  // page_start is the number of items before the page: 0, 20 and 40 give pages 1, 2 and 3.
  int page() const { return c.page_start / 20 + 1; }
  std::string title_row() { return t.row(c.top_row); }
};

TEST_F(ChooserFixture, PlacedAboveTheLabelOfItsFunction) {
  // The table is indexed by key number and holds function numbers. Labels stand seven columns
  // apart from column 9, so PF3 is at 9 + 2 * 7 = 23, and PF11 falls back on the column of PF1.
  t.rs.keys.key_table[11] = 24;
  EXPECT_EQ(popup_position(t.rs.platform, t.rs.keys.key_table, 24), std::make_pair(24, 9));  // PF11 shares PF1's column
  t.rs.keys.key_table[3] = 24;
  EXPECT_EQ(function_label(t.rs.keys.key_table, 24), 3);  // the lowest key wins
  EXPECT_EQ(popup_position(t.rs.platform, t.rs.keys.key_table, 24), std::make_pair(24, 23));
  // No key was given function 36 here, so the position falls back to column 70.
  EXPECT_EQ(popup_position(t.rs.platform, t.rs.keys.key_table, 36), std::make_pair(24, 70));
  // 0 in the table means that a key carries nothing, so a search for function 0 must not find the
  // first free key.
  EXPECT_EQ(function_label(t.rs.keys.key_table, 0), 0);

  build(3, "T", 24, 9);
  // Three items and two border rows make five rows. The frame ends just above the label row, so it
  // starts at 24 - 5 = 19.
  EXPECT_EQ(c.top_row, 19);
  EXPECT_EQ(c.left_col, 9);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  const std::string label_row = row_bytes(t.p, 24);
  // The frame takes rows 19 to 23 from column 9; the items stand inside it.
  EXPECT_NE(cell_at(t.p, 19, 9).ch, ' ');
  EXPECT_NE(cell_at(t.p, 23, 9).ch, ' ');
  EXPECT_EQ(row_bytes(t.p, 20).substr(9, 5), "item1");
  // The starting item stands out by its attribute; the row below it has the ordinary one.
  EXPECT_EQ(t.attr(20, 10), 0x6F);
  EXPECT_EQ(t.attr(21, 10), 0x07);
  EXPECT_EQ(row_bytes(t.p, 24), label_row);
  close_chooser(screen_of(t.rs));
}

TEST_F(ChooserFixture, AutoAssignLabelFollowsTheSetting) {
  reset_labels(screen_of(t.rs));
  t.rs.keys.key_table[4] = 42;
  t.rs.env.auto_assign = 1;
  show_auto_assign_label(screen_of(t.rs), t.rs.keys.key_table);
  EXPECT_EQ(t.rs.screen.labels.marks[4] & LABEL_MARKED, LABEL_MARKED);
  t.rs.env.auto_assign = 0;
  show_auto_assign_label(screen_of(t.rs), t.rs.keys.key_table);
  EXPECT_EQ(t.rs.screen.labels.marks[4] & LABEL_MARKED, 0);
  // The setting is on again but the function has no key, so every label is checked in case the
  // mark lands on some other one.
  t.rs.keys.key_table[4] = 0;  // no key carries it: nothing is marked
  t.rs.env.auto_assign = 1;
  show_auto_assign_label(screen_of(t.rs), t.rs.keys.key_table);
  for (uint8_t m : t.rs.screen.labels.marks) EXPECT_EQ(m & LABEL_MARKED, 0);
}

TEST_F(ChooserFixture, FrontEndIsOffWhileOpen) {
  // The two variables hold the commands to run. The machine records what was started, in order:
  // the off command at opening, the on command only after closing.
  t.machine.env["FEPON"] = "fep-on";
  t.machine.env["FEPOFF"] = "fep-off";
  t.rs.env.fep_control = 1;
  build(3);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  EXPECT_EQ(t.machine.detached, std::vector<std::string>{"fep-off"});
  press("\x1b");
  close_chooser(screen_of(t.rs));
  EXPECT_EQ(t.machine.detached, (std::vector<std::string>{"fep-off", "fep-on"}));
}

TEST_F(ChooserFixture, WideItemMovesTheFrameLeft) {
  begin_chooser(screen_of(t.rs), "T", 24, 66);
  add_item(screen_of(t.rs), std::string(74, 'w'));
  // 74 characters and two border columns take 76 of the 80 columns, so the frame can start no
  // further right than column 5, although 66 was asked for.
  EXPECT_EQ(c.left_col, 5);
  EXPECT_EQ(c.top_row, 21);
}

TEST_F(ChooserFixture, ClosingPutsTheScreenBack) {
  // Different text in each row makes a row that is lost or put back in the wrong place show up in
  // the comparison.
  for (int r = 1; r <= 24; ++r) {
    at(t.p, r, 1);
    put_text(t.p, "row " + std::to_string(r) + " text");
  }
  const Grid before = t.p.console.grid;
  build(5, "T", 24, 30);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 2));
  EXPECT_NE(t.p.console.grid, before);
  EXPECT_EQ(t.rs.screen.keyboard_mode, KeyboardMode::chooser);
  press("\x1b");
  EXPECT_FALSE(close_chooser(screen_of(t.rs)));
  EXPECT_EQ(t.p.console.grid, before);
  EXPECT_EQ(t.rs.screen.keyboard_mode, KeyboardMode::input_line);
}

TEST_F(ChooserFixture, FortyFiveItemsOnThreePages) {
  build(45);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  // A full page of 20 rows plus the border takes 22 rows, which puts the top at 24 - 22 = 2.
  EXPECT_EQ(c.top_row, 2);
  EXPECT_NE(title_row().find("LIST　1/3"), std::string::npos) << title_row();
  press(RIGHT);
  EXPECT_EQ(page(), 2);
  EXPECT_NE(title_row().find("　2/3"), std::string::npos);
  // left_col counts from 1 and substr from 0, so using it as the offset skips the border and
  // starts at the item text.
  EXPECT_EQ(row_bytes(t.p, c.top_row + 1).substr(c.left_col, 6), "item21");
  press(RIGHT);
  EXPECT_EQ(page(), 3);
  EXPECT_NE(title_row().find("　3/3"), std::string::npos);
  // Rows 6 to 20 of the last page are empty.
  EXPECT_EQ(row_bytes(t.p, c.top_row + 6).substr(c.left_col, 6), "      ");
  // Paging goes round: right from page 3 leads to page 1, and left from there back to page 3.
  press(RIGHT);
  EXPECT_EQ(page(), 1);
  press(LEFT);
  EXPECT_EQ(page(), 3);
  press(SHIFT_LEFT);
  EXPECT_EQ(page(), 1);
  EXPECT_EQ(c.page_cursor, 1);
  close_chooser(screen_of(t.rs));
}

// Item 0: no item under the cursor; Enter only rings until the cursor is moved.
TEST_F(ChooserFixture, StartingOnNoItem) {
  build(3);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 0));
  EXPECT_EQ(page(), 1);
  EXPECT_EQ(c.page_cursor, 0);
  // Bells are compared as a difference, so that any rung earlier do not count.
  const int before = bells_rung(t);
  press("\r");
  EXPECT_EQ(bells_rung(t), before + 1);
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  // From row 0 one step down lands on row 1, and Enter has an item to take.
  press(DOWN);
  press("\r");
  EXPECT_TRUE(close_chooser(screen_of(t.rs)));
  EXPECT_EQ(chosen_index(t.rs.screen.chooser), 1);
}

TEST_F(ChooserFixture, CursorWrapsAcrossPages) {
  build(45);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 41));
  EXPECT_EQ(page(), 3);
  EXPECT_EQ(c.page_cursor, 1);
  press(SHIFT_DOWN);
  // The cursor may stand on empty rows: the last page has five items, yet Shift+Down goes to row
  // 20.
  EXPECT_EQ(c.page_cursor, 20);
  press(DOWN);  // from the last row of the last page to row 1 of the first
  EXPECT_EQ(page(), 1);
  EXPECT_EQ(c.page_cursor, 1);
  press(UP);  // and back: the last row of the last page
  EXPECT_EQ(page(), 3);
  EXPECT_EQ(c.page_cursor, 20);
  press(SHIFT_UP);
  EXPECT_EQ(c.page_cursor, 1);
  close_chooser(screen_of(t.rs));
}

TEST_F(ChooserFixture, LastPageChoosesOnlyItsItems) {
  build(45);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 41));
  // Five steps from row 1 reach row 6, which would be item 46 of 45, so Enter is refused there.
  // One step up gives 40 + 5 = 45.
  for (int i = 0; i < 5; ++i) press(DOWN);
  EXPECT_EQ(c.page_cursor, 6);
  press("\r");
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  press(UP);
  press("\r");
  EXPECT_TRUE(close_chooser(screen_of(t.rs)));
  EXPECT_EQ(chosen_index(t.rs.screen.chooser), 45);
  EXPECT_EQ(chosen_text(t.rs.screen.chooser), "item45");
}

TEST_F(ChooserFixture, DigitsGoToPages) {
  build(45);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 3));
  // Going to a page by its digit keeps the cursor row, here 3, while 0 goes to page 1 and also
  // sets the cursor to row 1.
  press("2");
  EXPECT_EQ(page(), 2);
  EXPECT_EQ(c.page_cursor, 3);
  press("9");  // beyond the pages: the last
  EXPECT_EQ(page(), 3);
  press("0");
  EXPECT_EQ(page(), 1);
  EXPECT_EQ(c.page_cursor, 1);
  close_chooser(screen_of(t.rs));
}

TEST_F(ChooserFixture, DigitsAndPagingDoNothingOnOnePage) {
  build(5);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 4));
  for (const char* k : {"2", RIGHT, LEFT}) press(k);
  EXPECT_EQ(c.page_start, 0);
  EXPECT_EQ(c.page_cursor, 4);
  // With a single page the cursor goes from 4 to 5 and then round to 1: it wraps after the last
  // item, not after row 20 as on a list of several pages.
  press(DOWN);
  press(DOWN);  // from the last row back to row 1
  EXPECT_EQ(c.page_cursor, 1);
  close_chooser(screen_of(t.rs));
}

TEST_F(ChooserFixture, LetterKeysPickARowOfTheShownPage) {
  t.rs.env.letter_keys = 1;
  begin_chooser(screen_of(t.rs), "FRUIT", 24, 9);
  for (const char* s : {"apple", "banana", "cherry"}) add_item(screen_of(t.rs), s);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  // The letter belongs to the drawn row only; chosen_text below gives "cherry" without it.
  EXPECT_EQ(row_bytes(t.p, c.top_row + 1).substr(c.left_col, 7), "A apple");
  press("d");  // no fourth row
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  press("c");
  EXPECT_TRUE(close_chooser(screen_of(t.rs)));
  EXPECT_EQ(chosen_index(t.rs.screen.chooser), 3);
  EXPECT_EQ(chosen_text(t.rs.screen.chooser), "cherry");
}

TEST_F(ChooserFixture, LetterKeysWithControlAndBrackets) {
  t.rs.env.letter_keys = 1;
  build(45);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  EXPECT_EQ(row_bytes(t.p, c.top_row + 1).substr(c.left_col, 7), "A item1");
  press("]");
  EXPECT_EQ(page(), 2);
  EXPECT_EQ(row_bytes(t.p, c.top_row + 1).substr(c.left_col, 8), "A item21");
  // Twice back from page 2 goes to page 1 and then round to page 3.
  press("[");
  press("[");
  EXPECT_EQ(page(), 3);
  press("F");  // page 3 has five rows
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  // Letters count rows of the page shown, so B on page 3 is 40 + 2 = 42.
  press("\x02");  // Ctrl-B counts as B where no function takes it
  ASSERT_EQ(c.outcome, ChooserOutcome::chosen);
  close_chooser(screen_of(t.rs));
  EXPECT_EQ(chosen_index(t.rs.screen.chooser), 42);
  EXPECT_EQ(chosen_text(t.rs.screen.chooser), "item42");
}

TEST_F(ChooserFixture, WithoutLetterKeysLettersDoNothing) {
  build(3);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  press("b");
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  press("\x1b");
  EXPECT_FALSE(close_chooser(screen_of(t.rs)));
}

TEST_F(ChooserFixture, FunctionKeysActThroughTheChooserTable) {
  // While a chooser is open, function numbers take on chooser meanings: 1 turns the page, 4 moves
  // the cursor down and 12 cancels.
  t.rs.keys.key_table[1] = 1;    // PF1: next page
  t.rs.keys.key_table[2] = 12;   // PF2: cancel
  t.rs.keys.key_table[3] = 45;   // PF3: nothing in a chooser
  bind_control_key(t.rs, 'E', 4);  // cursor down
  install_key_strings(screen_of(t.rs));
  build(45);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  t.rs.screen.current_key = 0;
  press("\x1bOP");
  EXPECT_EQ(page(), 2);
  press("\x05");
  EXPECT_EQ(c.page_cursor, 2);
  press("\x1bOR");
  // A function without a chooser meaning must not fall through to its ordinary action, so neither
  // the list nor the program may end here.
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  EXPECT_FALSE(t.rs.quit_requested);
  press("\x1bOQ");
  EXPECT_EQ(c.outcome, ChooserOutcome::cancelled);
  EXPECT_FALSE(close_chooser(screen_of(t.rs)));
}

TEST_F(ChooserFixture, ShiftedFunctionKeyReachesTheSecondSet) {
  t.rs.keys.key_table[11] = 1;  // PF11: next page; PF1 carries nothing
  install_key_strings(screen_of(t.rs));
  build(45);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  press("\x1bOP");
  EXPECT_EQ(page(), 1);
  // Shift adds ten to the key number, so Shift+F1 is looked up as PF11. Plain F1 above found an
  // empty entry and left the page alone.
  press("\x1b[1;2P");  // Shift+F1
  EXPECT_EQ(page(), 2);
  close_chooser(screen_of(t.rs));
}

TEST_F(ChooserFixture, IdleForTwentySecondsCancels) {
  build(3);
  const int64_t start = t.machine.now;
  EXPECT_FALSE(run_chooser(screen_of(t.rs), 1));
  // The upper bound leaves some room above the twenty seconds for the closing message and the
  // length of a pass.
  EXPECT_GT(t.machine.now - start, 20000);
  EXPECT_LT(t.machine.now - start, 23000);
  EXPECT_NE(t.machine.terminal_output.find("キャンセルします"), std::string::npos);
}

TEST_F(ChooserFixture, KeysRenewTheIdleLimit) {
  build(3);
  t.machine.type("\x1b[B", 15000);
  // Both delays count from now. Enter comes after 30 seconds, past the limit of 20, but only 15
  // after the Down key, which started the wait afresh.
  t.machine.type("\r", 30000);
  EXPECT_TRUE(run_chooser(screen_of(t.rs), 1));
  EXPECT_EQ(chosen_index(t.rs.screen.chooser), 2);
}

TEST_F(ChooserFixture, HoldingCtrlKeepsItOpen) {
  build(3);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 2));
  t.p.keyboard.kitty = true;  // a terminal that reports the key held down
  t.p.keyboard.ctrl_held = true;
  // Sixty seconds is three times the idle limit, and no key arrives in that time, so only the held
  // Ctrl can be keeping the list open.
  const int64_t start = t.machine.now;
  while (t.machine.now - start < 60000 && c.outcome == ChooserOutcome::none) chooser_pass(screen_of(t.rs));
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  t.p.keyboard.ctrl_held = false;
  press("\r");
  EXPECT_TRUE(close_chooser(screen_of(t.rs)));
  EXPECT_EQ(t.machine.terminal_output.find("キャンセルします"), std::string::npos);
}

// On a plain terminal the last key's Ctrl lasts until the next key: it must not keep the
// chooser open for ever.
TEST_F(ChooserFixture, TheLastKeysCtrlDoesNotHoldItOpen) {
  build(3);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 2));
  // ctrl belongs to the last key read, while ctrl_held is what the terminal reports as down at the
  // moment. Only the second may hold off the idle limit.
  t.p.keyboard.ctrl = true;
  const int64_t start = t.machine.now;
  while (t.machine.now - start < 60000 && c.outcome == ChooserOutcome::none) chooser_pass(screen_of(t.rs));
  EXPECT_EQ(c.outcome, ChooserOutcome::cancelled);
}

TEST_F(ChooserFixture, CtrlBreakBeepsTwiceAndTheChooserStaysOpen) {
  build(3);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  t.p.break_pressed = true;
  const int64_t start = t.machine.now;
  // One pass has to answer the break completely, both beeps included, and leave the outcome unset
  // so that Enter still works below.
  chooser_pass(screen_of(t.rs));
  EXPECT_EQ(bells_rung(t), 2);
  EXPECT_GE(t.machine.now - start, 100);  // a short pause between the beeps
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  press("\r");
  EXPECT_TRUE(close_chooser(screen_of(t.rs)));
}

TEST_F(ChooserFixture, CtrlEnterChooses) {
  build(3);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 3));
  push_key(t.p, 10);  // code 10 without Ctrl held: not a choice
  chooser_pass(screen_of(t.rs));
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  press("\n");  // Ctrl+Enter: the terminal sends LF with Ctrl
  EXPECT_TRUE(close_chooser(screen_of(t.rs)));
  EXPECT_EQ(chosen_index(t.rs.screen.chooser), 3);
}

TEST_F(ChooserFixture, OptionStringWithUnderscores) {
  // choose_option returns only when the choice is over, so its keys are queued first: Down after
  // 10 ms and Enter after 20 move from item 1 to item 2.
  t.machine.type("\x1b[B", 10);
  t.machine.type("\r", 20);
  // Spaces separate the items, and those at the ends make no empty ones. An underscore stands for
  // a space inside an item.
  EXPECT_EQ(choose_option(screen_of(t.rs), sj("  _する しない "), sj("確　認"), 24, 70, 1), 2);
  EXPECT_EQ(c.item_count, 2);
  EXPECT_EQ(c.items[0].view(), sj(" する"));
  EXPECT_EQ(c.items[1].view(), sj("しない"));
  t.machine.type("\r", 10);
  EXPECT_EQ(choose_option(screen_of(t.rs), sj("a_b"), "T", 24, 70, 1), 1);
  EXPECT_EQ(c.items[0].view(), "a b");
  // Nothing but spaces gives no items, so the call returns 0 without needing a key.
  EXPECT_EQ(choose_option(screen_of(t.rs), "   ", "T", 24, 70, 1), 0);
}

TEST_F(ChooserFixture, CancelGivesZero) {
  t.machine.type("\x1b", 10);
  // It starts on item 2, so the 0 shows that cancelling does not fall back on the starting item.
  // Choices count from 1, which keeps 0 free for this.
  EXPECT_EQ(choose_option(screen_of(t.rs), "one two", "T", 24, 70, 2), 0);
}

// Texts longer than 78 bytes are cut, never inside a double-byte character.
TEST_F(ChooserFixture, LongTextsAreCutBetweenCharacters) {
  // 77 letters and two double-byte characters are 81 bytes. A cut at 78 would split the first
  // character, so it is dropped whole; after 76 letters, as in the second item, it just fits.
  const std::string long_text = std::string(77, 'a') + sj("漢字");
  begin_chooser(screen_of(t.rs), long_text, 24, 70);
  add_item(screen_of(t.rs), long_text);
  add_item(screen_of(t.rs), std::string(76, 'b') + sj("漢字"));
  EXPECT_EQ(c.title.view(), std::string(77, 'a'));
  EXPECT_EQ(c.items[0].view(), std::string(77, 'a'));
  EXPECT_EQ(c.items[1].view(), std::string(76, 'b') + sj("漢"));
  // A full-width title of 78 bytes makes room for the page number by whole characters.
  const std::string wide = repeated(sj("漢"), 39);
  // 21 items are the fewest that need a second page. The page number takes five bytes, and 78 - 5
  // = 73 would end in half a character, so the title keeps 72 bytes, or 36 characters.
  build(21, wide);
  ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  EXPECT_EQ(c.title.view(), wide.substr(0, 72));
  EXPECT_NE(title_row().find("　1/2"), std::string::npos);
  close_chooser(screen_of(t.rs));
}

TEST_F(ChooserFixture, ItemsBeyondEightyAreIgnored) {
  // The list holds four pages of 20; the last five calls to add_item change nothing.
  build(85);
  EXPECT_EQ(c.item_count, 80);
}

}  // namespace
}  // namespace chat3
