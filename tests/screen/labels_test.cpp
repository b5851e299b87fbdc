// The label row: styles by marks and pointer, the two halves, the Shift state, key strings.
#include <gtest/gtest.h>

#include "keys/key_file.h"
#include "screen/labels.h"
#include "app/run_state.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

// One-based start columns of the ten labels, shared by labels 1 to 10 and 11 to 20. Each label is
// six wide with a one-column gap, but the step from the fifth to the sixth is 8 (37 to 45).
constexpr int COLUMNS[] = {9, 16, 23, 30, 37, 45, 52, 59, 66, 73};

// Labels 1 and 11 share column 9, labels 3 and 13 share column 23, so their texts tell which half
// is on the row. Label 2 gets no text on purpose. The row is drawn before each test, with Shift
// up.
struct LabelFixture : ::testing::Test {
  TestSystem t;
  void SetUp() override {
    reset_labels(screen_of(t.rs));
    Screen screen = screen_of(t.rs);
    apply_key_line(t.rs.keys, screen, "F1 1 ONE");
    apply_key_line(t.rs.keys, screen, "F3 3 THREE");
    apply_key_line(t.rs.keys, screen, "F11 11 ELEVEN");
    apply_key_line(t.rs.keys, screen, "F13 13 THIRTE");
    draw_label_row(screen_of(t.rs));
  }
  // Screen columns count from 1 and string offsets from 0, so column 9 is read from offset 8.
  std::string text_at(int col, int n = 6) { return row_bytes(t.p, 24).substr(col - 1, n); }
};

TEST_F(LabelFixture, RowShowsShiftAndTheFirstTen) {
  EXPECT_EQ(text_at(2, 5), "SHIFT");
  EXPECT_EQ(text_at(9), " ONE  ");
  EXPECT_EQ(text_at(23), "THREE ");
  EXPECT_EQ(t.attr(24, 9), 0x70);
  EXPECT_EQ(t.attr(24, 2), 0x70);
  // A label without text: six 0x1A characters in the normal colour, whatever its marks.
  mark_label(screen_of(t.rs), 2);
  set_hot(screen_of(t.rs), 2);
  for (int c = 16; c < 22; ++c) {
    EXPECT_EQ(cell_at(t.p, 24, c).ch, 0x1A);
    EXPECT_EQ(t.attr(24, c), 0x07);
  }
}

TEST_F(LabelFixture, StylesByMarksAndHot) {
  struct Case {
    bool marked, hot;
    // The hot style wins over the mark: a label with both is 0xE0, the same as one that is only
    // hot.
    uint8_t attr;
  } cases[] = {{false, false, 0x70}, {true, false, 0x2F}, {false, true, 0xE0}, {true, true, 0xE0}};
  // The cases work on the same label one after the other, so each sets or clears both bits and
  // inherits nothing from the case before.
  for (const Case& c : cases) {
    if (c.marked) mark_label(screen_of(t.rs), 3);
    else unmark_label(screen_of(t.rs), 3);
    if (c.hot) set_hot(screen_of(t.rs), 3);
    else clear_hot(screen_of(t.rs), 3);
    for (int col = 23; col < 29; ++col) EXPECT_EQ(t.attr(24, col), c.attr) << c.marked << c.hot;
  }
  // Once the pointer leaves a marked label it is green again.
  mark_label(screen_of(t.rs), 3);
  set_hot(screen_of(t.rs), 3);
  clear_hot(screen_of(t.rs), 3);
  EXPECT_EQ(t.attr(24, 23), 0x2F);
}

TEST_F(LabelFixture, MarkOfTheHiddenHalfShowsAfterShifting) {
  // While Shift is up this cell belongs to label 3, which shares the column with label 13.
  const Cell before = cell_at(t.p, 24, 23);
  mark_label(screen_of(t.rs), 13);
  EXPECT_EQ(cell_at(t.p, 24, 23), before);
  // The mark is kept in the state although nothing was drawn, which lets the later redraw show it.
  EXPECT_EQ(t.rs.screen.labels.marks[13] & LABEL_MARKED, LABEL_MARKED);
  t.p.keyboard.shift = true;
  track_shift(screen_of(t.rs));
  EXPECT_EQ(text_at(23), "THIRTE");
  EXPECT_EQ(t.attr(24, 23), 0x2F);
}

TEST_F(LabelFixture, ShiftHeldOrLockedShowsTheSecondSet) {
  struct Case {
    // The second set shows when exactly one of the two holds: Shift held under the lock gives the
    // first set again.
    bool held, lock, second;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << c.held << " lock " << c.lock);
    t.p.keyboard.shift = c.held;
    t.rs.screen.labels.shift_lock = c.lock;
    track_shift(screen_of(t.rs));
    EXPECT_EQ(t.rs.screen.labels.shifted, c.second);
    EXPECT_EQ(text_at(9), c.second ? "ELEVEN" : " ONE  ");
    EXPECT_EQ(t.attr(24, 2), c.second ? 0x2F : 0x70);  // "SHIFT" lights green
  }
}

TEST_F(LabelFixture, TrackShiftRedrawsOnlyOnAChange) {
  // Overwriting label 1 straight on the grid makes a redraw visible: it puts the label text back,
  // while a skipped redraw leaves the filler.
  at(t.p, 24, 9);
  put_text(t.p, "XXXXXX");
  track_shift(screen_of(t.rs));  // nothing changed: the row is left alone
  EXPECT_EQ(text_at(9), "XXXXXX");
  t.p.keyboard.shift = true;
  track_shift(screen_of(t.rs));
  EXPECT_EQ(text_at(9), "ELEVEN");
  at(t.p, 24, 9);
  // Shift is still held here, so what counts is the change since the last call and not the key
  // being down.
  put_text(t.p, "YYYYYY");
  track_shift(screen_of(t.rs));
  EXPECT_EQ(text_at(9), "YYYYYY");
  t.p.keyboard.shift = false;
  track_shift(screen_of(t.rs));
  EXPECT_EQ(text_at(9), " ONE  ");
}

TEST_F(LabelFixture, ShiftMovesTheHotLightToTheOtherHalf) {
  t.rs.screen.pointer.hot_label = 1;
  set_hot(screen_of(t.rs), 1);
  EXPECT_EQ(t.attr(24, 9), 0xE0);
  // The lock redraws the row by itself, with no track_shift in between. The light stays at column
  // 9 and its bit passes from label 1 to label 11.
  toggle_shift_lock(screen_of(t.rs));
  EXPECT_EQ(text_at(9), "ELEVEN");
  EXPECT_EQ(t.attr(24, 9), 0xE0);
  EXPECT_EQ(t.rs.screen.labels.marks[1] & LABEL_HOT, 0);
  EXPECT_EQ(t.rs.screen.labels.marks[11] & LABEL_HOT, LABEL_HOT);
}

TEST_F(LabelFixture, MarkOfNothingDoesNothing) {
  const auto marks = t.rs.screen.labels.marks;
  const std::string row = row_bytes(t.p, 24);
  mark_label(screen_of(t.rs), 0);
  unmark_label(screen_of(t.rs), 0);
  EXPECT_EQ(t.rs.screen.labels.marks, marks);
  EXPECT_EQ(row_bytes(t.p, 24), row);
}

TEST(LabelPositions, ColumnsOnTheLabelRowOfAnyHeight) {
  for (const auto& [rows, label_row] : {std::pair{25, 24}, std::pair{40, 39}}) {
    Platform p;
    set_screen_rows(p, rows);
    // Label 11 gives (11 - 1) % 10 = 0 and so column 9 again, and label 20 ends at column 73.
    for (int n = 1; n <= 20; ++n)
      EXPECT_EQ(label_position(p, n), std::make_pair(label_row, COLUMNS[(n - 1) % 10])) << n << " at " << rows;
    // Number 21 is the "SHIFT" sign, in column 2 before the ten labels.
    EXPECT_EQ(label_position(p, 21), std::make_pair(label_row, 2));
  }
}

TEST(KeyStrings, InstalledOnceAndPutBack) {
  TestSystem t;
  const KeyTable original = save_key_table(t.p);
  install_key_strings(screen_of(t.rs));
  // Taken to show that the install changed the table; without that the check on the restored one
  // would prove nothing.
  const KeyTable ours = save_key_table(t.p);
  install_key_strings(screen_of(t.rs));  // a second install keeps the first saved table
  // One removal undoes both installs. Had the second install saved again, it would have saved our
  // own strings, and they would come back here.
  remove_key_strings(screen_of(t.rs));
  EXPECT_EQ(save_key_table(t.p), original);
  EXPECT_NE(ours, original);
  // With ours installed, F1, Shift+F3, the cursor and editing keys deliver the dispatch codes.
  install_key_strings(screen_of(t.rs));
  struct Case {
    const char* bytes;
    KeyCode code;
  } cases[] = {{"\x1bOP", 0x8841}, {"\x1b[1;2R", 0x8843}, {"\x1b[21~", 0x884A}, {"\x1b[A", 30},
               {"\x1b[B", 31},     {"\x1b[C", 28},      {"\x1b[D", 29},      {"\x1b[5~", 0x8855},
               {"\x1b[6~", 0x8856}, {"\x1b[H", 0x8858}, {"\x1b[2~", 0x885A}, {"\x1b[3~", 0x885B},
               {"\x1b[F", 0x885D}};
  for (const Case& c : cases) {
    t.machine.type(c.bytes);
    KeyCode k = 0;
    // A poll without a key lets 100 ms pass and tries again, three times at most. The code starts
    // at 0, which no case expects, so a missing key fails the check.
    for (int i = 0; i < 3 && !poll_key(t.p, k); ++i) idle(t.p, t.machine.now + 100);
    // The + 1 skips the Escape byte, so a failure prints readable text.
    EXPECT_EQ(k, c.code) << c.bytes + 1;
  }
}

}  // namespace
}  // namespace chat3
