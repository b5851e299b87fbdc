// The backscroll ring, its endless view over rows 1 to 14, the search and the backlog walk.
#include <gtest/gtest.h>

#include "../incoming/receiving_fixture.h"
#include "app/mouse_routing.h"
#include "input/input_line.h"
#include "line/takeover.h"
#include "screen/line_editor.h"
#include "screen/popups.h"
#include "screen/views.h"
#include "app/run_state.h"
#include "support/screen_rig.h"

namespace chat3 {
namespace {

// A full row of 80 bytes with no blanks, so it survives trimming unchanged and can be compared
// with either a trimmed row or a whole slot.
const std::string MARKER(80, '\xa5');

// Fixture for a ring of 200 slots, one of which holds the marker that separates the newest line
// from the oldest. Tests fill it through store() or through received lines, then look at it in two
// ways: walk() reads the stored lines themselves, row_bytes_trimmed() reads what a view has drawn
// on the screen.
struct Backscroll : ::testing::Test, ReceivingFixture {
  // Both ends are included, and the last number becomes the newest line.
  void store(int first, int last, const std::string& prefix = "line ") {
    for (int i = first; i <= last; ++i) store_line(screen_of(rs), NORMAL_ATTR, prefix + std::to_string(i));
  }
  std::string row_bytes_trimmed(int r) const { return without_trailing_blanks(row_bytes(t.p, r)); }
  // Collects the lines from oldest to newest. has_stored_lines() is asked first, and
  // next_stored_line() then yields one line per call until it returns false at the marker.
  std::vector<std::string> walk() {
    std::vector<std::string> out;
    if (!has_stored_lines(screen_of(rs))) return out;
    BackscrollText l;
    while (next_stored_line(screen_of(rs), l)) out.push_back(l.str());
    return out;
  }
};

// A slot takes 82 bytes, and the ring has at least 25 slots. 30016 free bytes hold 366 slots (366
// x 82 = 30012), although 799 were asked for; 2050 bytes are exactly the 25 slots of the minimum;
// a setting of 10 lines is raised to 25.
TEST(BackscrollSize, SlotsFromBacklogLinesAndFreeMemory) {
  struct Case {
    int backlog_lines;
    size_t free_bytes;  // 0: plenty
    int slots;
  } cases[] = {{200, 0, 200}, {10, 0, 25}, {25, 0, 25}, {799, 0, 799}, {799, 30016, 366}, {200, 2050, 25}};
  for (const auto& c : cases) {
    ScreenRig t;
    t.env.backlog_lines = static_cast<uint16_t>(c.backlog_lines);
    // Memory already in use counts against the machine's total, so it is added to leave exactly
    // free_bytes for the ring.
    if (c.free_bytes != 0) t.machine.free_memory = t.p.memory.in_use + c.free_bytes;
    reserve_backscroll(t.screen);
    EXPECT_EQ(t.state.backscroll.slot_count, c.slots)
        << c.backlog_lines << " lines, " << c.free_bytes << " free";
    release_backscroll(t.screen);
    EXPECT_FALSE(t.state.backscroll.reserved);
  }
}

TEST(BackscrollSize, TooLittleMemoryIsFatal) {
  ScreenRig t;
  t.env.backlog_lines = 200;
  // One byte less than the 25 x 82 = 2050 bytes of the smallest ring. There is no smaller
  // fallback, so the reservation throws.
  t.machine.free_memory = t.p.memory.in_use + 2049;
  try {
    reserve_backscroll(t.screen);
    ADD_FAILURE() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text, sj("メモリ不足で起動できません。"));
  }
}

TEST(BackscrollSize, ShownOnRow21) {
  ScreenRig t;
  t.env.backlog_lines = 200;
  reserve_backscroll(t.screen);
  show_backscroll_size(t.screen);
  EXPECT_EQ(row_text(t.p, 21), "backscroll = 200");
}

TEST_F(Backscroll, TwoHundredSlotsKeep199LinesAndTheMarker) {
  // 250 lines go round a ring of 200 slots. One slot is the marker, which leaves 199 lines,
  // numbers 52 to 250. The head is the marker's slot, not that of the newest line.
  store(1, 250);
  const auto lines = walk();
  ASSERT_EQ(lines.size(), 199u);
  EXPECT_EQ(lines.front(), "line 52");
  EXPECT_EQ(lines.back(), "line 250");
  const int head = rs.screen.backscroll.head;
  EXPECT_EQ(std::string(slot_text(rs.screen.backscroll, head)), MARKER);
  EXPECT_EQ(slot_attr(rs.screen.backscroll, head), 0x03);  // cyan
}

TEST_F(Backscroll, MarkerFollowsTheMonochromeSet) {
  // The colour set is chosen before the store, so the marker found at the head afterwards carries
  // the monochrome attribute 0x07 in place of cyan 0x03.
  select_monochrome_colours(screen_of(rs));
  store(1, 1);
  EXPECT_EQ(slot_attr(rs.screen.backscroll, rs.screen.backscroll.head), 0x07);
}

TEST_F(Backscroll, EmptyRingHasNoLinesAndShowsBlankRows) {
  EXPECT_FALSE(has_stored_lines(screen_of(rs)));
  view_start(screen_of(rs));
  for (int r = 1; r <= 14; ++r) EXPECT_EQ(row_bytes_trimmed(r), "") << "row " << r;
  // One blank line stored: the marker is reached, but nothing is yielded.
  store_line(screen_of(rs), NORMAL_ATTR, "");
  // A true answer here does not promise a line: a caller must still check the result of
  // next_stored_line() before using the text.
  EXPECT_TRUE(has_stored_lines(screen_of(rs)));
  BackscrollText l;
  EXPECT_FALSE(next_stored_line(screen_of(rs), l));
}

struct SmallRing : Backscroll {
  void SetUp() override {
    // The fixture already holds a ring, which must be given back before another is reserved with
    // the new setting.
    release_backscroll(screen_of(rs));
    rs.env.backlog_lines = 10;  // 25 slots
    reserve_backscroll(screen_of(rs));
    ASSERT_EQ(rs.screen.backscroll.slot_count, 25);
    store(1, 30);  // lines 7 to 30 kept
  }
};

TEST_F(SmallRing, OpeningShowsTheFourteenLinesAboveTheSevenNewest) {
  line_back(screen_of(rs));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  EXPECT_EQ(row_bytes_trimmed(1), "line 10");
  EXPECT_EQ(row_bytes_trimmed(14), "line 23");
  EXPECT_EQ(row_bytes(t.p, 15), std::string(80, '\x06'));
  EXPECT_EQ(t.attr(15, 1), 0x06);  // yellow
}

TEST_F(SmallRing, ScrollingBackGoesThroughTheMarkerWithoutEnd) {
  line_back(screen_of(rs));
  std::vector<std::string> tops;
  // 25 steps for 25 slots. Tops run 9, 8, 7, marker, 30, 29 and so on down to 10, so the marker
  // counts as one step and the view ends where it began.
  for (int i = 0; i < 25; ++i) {
    line_back(screen_of(rs));
    tops.push_back(row_bytes_trimmed(1));
  }
  EXPECT_EQ(tops[0], "line 9");
  EXPECT_EQ(tops[2], "line 7");
  EXPECT_EQ(tops[3], std::string(MARKER)) << "past the oldest line: the marker";
  EXPECT_EQ(tops[4], "line 30") << "then the newest";
  EXPECT_EQ(tops[24], "line 10") << "a whole turn";
  EXPECT_EQ(row_bytes_trimmed(2), "line 11");
}

TEST_F(SmallRing, ScrollingForwardAndPaging) {
  line_forward(screen_of(rs));  // opens
  line_forward(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), "line 11");
  EXPECT_EQ(row_bytes_trimmed(14), "line 24");
  page_forward(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), "line 23");
  EXPECT_EQ(row_bytes_trimmed(8), "line 30");
  EXPECT_EQ(row_bytes_trimmed(9), MARKER);
  EXPECT_EQ(row_bytes_trimmed(10), "line 7");
  page_back(screen_of(rs));
  page_back(screen_of(rs));
  // From 23 the first page back gives 11. The second passes 10, 9, 8, 7, the marker and then 30
  // down to 24, which is 12 steps with the marker counted.
  EXPECT_EQ(row_bytes_trimmed(1), "line 24") << "12 lines back twice: through the marker";
}

// With a terminal that reports the Shift key, one call of line_back() keeps scrolling until the
// key's release arrives, here after 200 ms. It must go on taking characters from the line
// meanwhile.
TEST_F(SmallRing, HeldShiftScrollsOnAndKeepsTakingReceivedCharacters) {
  rs.env.line_speed = 9600;
  Screen screen = screen_of(rs);
  start_line(rs.line, screen);
  ASSERT_FALSE(rs.line.offline);
  t.p.keyboard.kitty = true;  // the terminal reports the Shift key itself
  line_back(screen_of(rs));
  t.p.keyboard.shift_held = true;
  t.machine.receive("ab\n");
  t.machine.type("\x1b[57441;1:3u", 200);  // Shift let go
  line_back(screen_of(rs));
  // The 25 is added before the remainder because the top may have passed slot 0: a top in slot 24
  // gives (9 - 24 + 25) % 25 = 10 steps. Whole turns are not seen, so the count is right only
  // below 25 steps.
  const int steps = (9 - rs.screen.backscroll.view_top + 25) % 25;  // back from line 10's slot
  EXPECT_GE(steps, 4) << "one line, then one a step while Shift was held";
  EXPECT_EQ(row_text(21), "ab") << "the received line was taken meanwhile";
  EXPECT_FALSE(shift_down(t.p));
  // A terminal that cannot report the key: one line per press.
  t.p.keyboard.kitty = false;
  // This sets the modifier that comes with a key press, not the held state, so there is no release
  // to wait for and the call must return after one line.
  t.p.keyboard.shift = true;
  const int top = rs.screen.backscroll.view_top;
  line_back(screen_of(rs));
  EXPECT_EQ(rs.screen.backscroll.view_top, (top + 24) % 25);  // one slot back round the ring
}

TEST_F(SmallRing, StartEndAndLeaving) {
  line_back(screen_of(rs));
  view_start(screen_of(rs));
  // The start puts the marker on row 1, which leaves 13 rows for the oldest lines, 7 to 19.
  EXPECT_EQ(row_bytes_trimmed(1), MARKER);
  EXPECT_EQ(row_bytes_trimmed(2), "line 7");
  EXPECT_EQ(row_bytes_trimmed(14), "line 19");
  view_end(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), "line 10");
  leave_view(screen_of(rs));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  // Row 1 reads the same in the opened view and in the live display, so row 21 is checked as well.
  EXPECT_EQ(row_bytes_trimmed(1), "line 10");
  EXPECT_EQ(row_bytes_trimmed(21), "line 30");
}

TEST_F(SmallRing, TopLineWithoutAViewIsRowOneOfTheDisplayArea) {
  // With no view open the top line is taken from what the display area shows on row 1, 21 lines
  // from the newest; once a view is open it follows the view's top.
  EXPECT_EQ(view_top_line(screen_of(rs)).str(), "line 10");
  line_back(screen_of(rs));
  line_back(screen_of(rs));
  EXPECT_EQ(view_top_line(screen_of(rs)).str(), "line 9");
}

TEST_F(Backscroll, FewLinesOpenAViewOfTheBlankSlotsAboveThem) {
  // What the display area showed before: the size notice, then three lines under it.
  show_backscroll_size(screen_of(rs));
  line("[::handle]one");
  line("[::handle]two");
  line("[::handle]three");
  // Even a page command only opens the view at first. With three lines stored, the rows it covers
  // lie over slots never written, and these must show as blanks.
  page_back(screen_of(rs));
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  for (int r = 1; r <= 14; ++r) EXPECT_EQ(row_bytes_trimmed(r), "") << "rows 1 to 14 showed nothing before: row " << r;
  EXPECT_EQ(row_text(21), "[::handle]three") << "the live rows stay";
  // The start is the marker, then the oldest slots, never written yet.
  view_start(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), MARKER);
  for (int r = 2; r <= 14; ++r) EXPECT_EQ(row_bytes_trimmed(r), "") << "row " << r;
  // Back from the start: past the marker come the newest lines.
  line_back(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), "[::handle]three");
  EXPECT_EQ(row_bytes_trimmed(2), MARKER);
  line_back(screen_of(rs));
  line_back(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), "[::handle]one");
  EXPECT_EQ(row_bytes_trimmed(3), "[::handle]three");
}

// The row clicked decides the action: with the view closed a left click opens it, with the view
// open rows 1 to 7 page back and rows 8 to 15 page forward. A right click closes it.
TEST_F(Backscroll, MouseOverTheUpperRowsPagesAndClosesTheView) {
  store(1, 60);
  init_line_editor(rs.input, rs.screen);
  left_button_action(rs, 7);  // opens
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  EXPECT_EQ(row_bytes_trimmed(1), "line 40");
  left_button_action(rs, 1);
  EXPECT_EQ(row_bytes_trimmed(1), "line 28") << "rows 1 to 7: twelve lines back";
  // Two pages forward from 28 give 28 + 24 = 52. Rows 8 and 15 are the two ends of the range.
  left_button_action(rs, 8);
  left_button_action(rs, 15);
  EXPECT_EQ(row_bytes_trimmed(1), "line 52") << "rows 8 to 15: twelve lines forward";
  left_button_action(rs, 16);
  EXPECT_EQ(row_bytes_trimmed(1), "line 52") << "row 16 and below: nothing";
  right_button_action(rs, 15);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(row_bytes_trimmed(1), "line 40");
  EXPECT_EQ(row_bytes_trimmed(21), "line 60");
}

TEST_F(Backscroll, SearchGoesToOlderLinesEachTime) {
  store_line(screen_of(rs), NORMAL_ATTR, "  apple one");
  store_line(screen_of(rs), NORMAL_ATTR, "pear");
  store_line(screen_of(rs), NORMAL_ATTR, "apple two");
  store_line(screen_of(rs), NORMAL_ATTR, "plum");
  // A successful search leaves the slot it hit in found_line, and the next search goes on from
  // there to older lines. Drawing is a separate step, show_found_line(), which opens the view with
  // the hit on row 1.
  ASSERT_TRUE(search_backscroll(screen_of(rs), "apple"));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none) << "the search alone shows nothing";
  show_found_line(screen_of(rs));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  EXPECT_EQ(row_bytes_trimmed(1), "apple two");
  ASSERT_TRUE(search_backscroll(screen_of(rs), "apple"));
  show_found_line(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), "  apple one");
  // Past the oldest line the search goes on round the ring to the newest.
  ASSERT_TRUE(search_backscroll(screen_of(rs), "apple"));
  // The slot is read directly because this third hit has not been drawn.
  EXPECT_EQ(without_trailing_blanks(std::string(slot_text(rs.screen.backscroll, rs.screen.backscroll.found_line))), "apple two");
  const std::string before = row_bytes(t.p, 1);
  // A failed search must leave both the open view and its rows as they were.
  EXPECT_FALSE(search_backscroll(screen_of(rs), "cherry"));
  EXPECT_EQ(row_bytes(t.p, 1), before);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::backscroll);
}

TEST_F(Backscroll, SearchChecksTheNewestLineFirstAndNeverInsideACharacter) {
  store_line(screen_of(rs), NORMAL_ATTR, "plum old");
  store_line(screen_of(rs), NORMAL_ATTR, "plum new");
  ASSERT_TRUE(search_backscroll(screen_of(rs), "plum"));
  EXPECT_EQ(without_trailing_blanks(std::string(slot_text(rs.screen.backscroll, rs.screen.backscroll.found_line))), "plum new");
  // 'ー' (0x81 0x5B) holds '[' as its trail byte.
  store_line(screen_of(rs), NORMAL_ATTR, sj("ー"));
  // Matching goes by whole characters: comparing single bytes would find '[' in the second half of
  // the pair.
  EXPECT_FALSE(search_backscroll(screen_of(rs), "["));
}

TEST_F(Backscroll, EscapeAbandonsTheSearch) {
  store_line(screen_of(rs), NORMAL_ATTR, "apple");
  t.machine.type("\x1b");
  // Takes the Escape byte in before the clock moves, so that its waiting time starts now and has
  // run out when the search looks.
  pump(t.p);
  t.machine.now += 100;  // a lone Escape is a key once its sequence time has passed
  EXPECT_FALSE(search_backscroll(screen_of(rs), "apple"));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(rs.screen.backscroll.found_line, 0);
  // The same search succeeds the second time, so the first one used up the Escape and left nothing
  // behind to stop later searches.
  EXPECT_TRUE(search_backscroll(screen_of(rs), "apple"));
}

// A look at the keyboard is a system call: the search looks once at its start and then on
// the clock, never once a slot.
TEST_F(Backscroll, SearchLooksAtTheKeyboardOnTheClockNotPerSlot) {
  store(1, 250);
  // Counts the machine's waits during one search; each look at the keyboard shows up there.
  auto waits_of = [&](std::string_view text) {
    const int before = t.machine.waits;
    search_backscroll(screen_of(rs), text);
    return t.machine.waits - before;
  };
  // The baseline: the newest line is checked first, so this search ends at its first slot. The
  // clock stands still here, so going through the whole ring for "cherry" should add no looks by
  // time.
  const int one_slot = waits_of("line 250");
  EXPECT_LE(waits_of("cherry") - one_slot, 1) << "200 slots, in no time, cost what one slot costs";

  // Work that takes time still sees an Escape typed while it runs.
  store_line(screen_of(rs), NORMAL_ATTR, "apple");
  // 150 newer lines now lie in front of "apple", which is still in the ring. A false result can
  // therefore come only from the Escape, not from the line having been overwritten.
  store(251, 400);
  // Makes time pass while the search works, so the Escape due at 200 ms arrives in the middle of
  // it.
  t.machine.clock_step_ms = 5;
  t.machine.type("\x1b", 200);
  EXPECT_FALSE(search_backscroll(screen_of(rs), "apple")) << "abandoned before the oldest slots";
  EXPECT_TRUE(t.machine.keys.empty());
}

// From its key to its end the search of a full ring looks at the keyboard at its start and
// once more to drop the type-ahead: two system calls, whatever the ring holds.
TEST_F(Backscroll, AWholeRingSearchCostsTwoLooksAndDropsWhatWasTyped) {
  store(1, 799);
  // None of these keys is Escape, so they do not stop the search; they are discarded when it ends.
  t.machine.type("xyz");
  const int before = t.machine.waits;
  EXPECT_FALSE(search_backscroll(screen_of(rs), "cherry"));
  EXPECT_LE(t.machine.waits - before, 2);
  KeyCode k = 0;
  pump(t.p);
  EXPECT_FALSE(poll_key(t.p, k)) << "the keys typed meanwhile are gone";
}

// The kind and place of the brackets decide: round ones count before the bar, square ones after
// it. Square brackets before the bar do not make a response, nor does a text without a bar.
TEST(CommandResponse, Table) {
  EXPECT_TRUE(is_command_response("abc(x)|def"));
  EXPECT_FALSE(is_command_response("abc|def"));
  EXPECT_TRUE(is_command_response("a|b[c]d"));
  EXPECT_FALSE(is_command_response("a[b]|c"));
  EXPECT_FALSE(is_command_response("no bar"));
}

TEST_F(Backscroll, CopyTheTopLineIntoTheInputLine) {
  store(1, 30);
  line_back(screen_of(rs));
  line_back(screen_of(rs));
  view_copy_function(screen_of(rs));
  // The line is not written to the input line directly; it is queued as typed-ahead keys.
  EXPECT_EQ(t.p.keyboard.typeahead, "line 9");
  t.p.keyboard.typeahead.clear();
  store_line(screen_of(rs), NORMAL_ATTR, "host(x)|list");
  view_close_function(screen_of(rs));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  // The response is the newest line, and 20 more push it up to row 1 of the 21 rows. With the view
  // closed, that row is what the copy function takes.
  for (int i = 0; i < 20; ++i) store_line(screen_of(rs), NORMAL_ATTR, "pad");
  // Row 1 of the display area is now the command response.
  const int before = bells();
  view_copy_function(screen_of(rs));
  // A command response is refused with one bell, and nothing is queued.
  EXPECT_EQ(bells() - before, 1);
  EXPECT_EQ(t.p.keyboard.typeahead, "");
}

TEST_F(Backscroll, SearchFunctionTakesTheInputLineText) {
  store_line(screen_of(rs), NORMAL_ATTR, "apple");
  store(1, 30);
  // The blank and the comma in front are dropped, so the search is for "app".
  rs.screen.editor.live.before_cursor.assign(" ,app");
  view_search_function(screen_of(rs));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  EXPECT_EQ(row_bytes_trimmed(1), "apple");
  rs.screen.editor.live.before_cursor.assign(sj("　"));
  // Set by hand so that a view opened by the next call would be noticed. A full-width blank counts
  // as empty text, and the function must then do nothing.
  rs.screen.view_mode = ViewMode::none;
  view_search_function(screen_of(rs));  // nothing to look for
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
}

TEST_F(Backscroll, StartAndEndFunctionsOnlyWithTheViewOpen) {
  store(1, 30);
  // Without an open view the function is ignored and does not open one.
  view_start_function(screen_of(rs));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  line_back(screen_of(rs));
  view_start_function(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), MARKER);
  view_end_function(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), "line 10");
  // Shift turns each into the other.
  t.p.keyboard.shift = true;
  view_start_function(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), "line 10");
  view_end_function(screen_of(rs));
  EXPECT_EQ(row_bytes_trimmed(1), MARKER);
}

}  // namespace
}  // namespace chat3
