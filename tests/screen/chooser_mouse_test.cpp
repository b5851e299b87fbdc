// The mouse: labels lit under the pointer, clicks pressing keys and the shift lock, and
// pointing, choosing and cancelling in a chooser.
#include <gtest/gtest.h>

#include "keys/key_file.h"
#include "screen/chooser.h"
#include "screen/labels.h"
#include "screen/pointer.h"
#include "app/run_state.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

std::string motion(int row, int col) { return "\x1b[<35;" + std::to_string(col) + ";" + std::to_string(row) + "M"; }
std::string press_at(int button, int row, int col) {
  const std::string at = std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row);
  return "\x1b[<" + at + "M" + "\x1b[<" + at + "m";
}

struct MouseFixture : ::testing::Test {
  TestSystem t{false};
  void SetUp() override {
    t.machine.caps.mouse = true;
    t.start();
    t.rs.env.use_mouse = 1;
    mouse_start(screen_of(t.rs));
    reset_labels(screen_of(t.rs));
    Screen screen = screen_of(t.rs);
    apply_key_line(t.rs.keys, screen, "F1 24 ONE");
    apply_key_line(t.rs.keys, screen, "F2 25 TWO");
    apply_key_line(t.rs.keys, screen, "F11 26 ELEVEN");
    draw_label_row(screen_of(t.rs));
  }
  // Lets the terminal bytes arrive and the double-press time pass, then polls the mouse.
  void send(const std::string& bytes) {
    t.machine.type(bytes, 5);
    idle(t.p, t.machine.now + 10);
    KeyCode k = 0;
    if (poll_key(t.p, k)) push_key(t.p, k);
    idle(t.p, t.machine.now + DOUBLE_PRESS_MS + 10);
    if (poll_key(t.p, k)) push_key(t.p, k);
    mouse_poll(screen_of(t.rs));
  }
  KeyCode next_key() {
    KeyCode k = 0;
    return poll_key(t.p, k) ? k : 0;
  }
};

TEST_F(MouseFixture, StartsOnlyWhenAskedFor) {
  EXPECT_TRUE(t.rs.screen.pointer.mouse_in_use);
  // The pointer starts on row 21, column 76 and stays within rows 1 to 24.
  const auto [x, y] = mouse_position(t.p);
  EXPECT_EQ(std::make_pair(y / 8 + 1, x / 8 + 1), std::make_pair(21, 76));
  EXPECT_EQ(t.p.mouse.min_y, 0);
  EXPECT_EQ(t.p.mouse.max_y, 191);
  EXPECT_EQ(t.p.mouse.ratio, 4);
  mouse_end(screen_of(t.rs));
  EXPECT_FALSE(t.rs.screen.pointer.mouse_in_use);
  t.rs.env.use_mouse = 0;
  mouse_start(screen_of(t.rs));
  EXPECT_FALSE(t.rs.screen.pointer.mouse_in_use);
}

TEST(MouseStart, MissingMouseIsReportedAndTheProgramGoesOn) {
  TestSystem t;  // a terminal without mouse reports
  t.rs.env.use_mouse = 1;
  mouse_start(screen_of(t.rs));
  EXPECT_FALSE(t.rs.screen.pointer.mouse_in_use);
  EXPECT_NE(t.machine.terminal_output.find("マウスは使えません"), std::string::npos);
  mouse_poll(screen_of(t.rs));  // does nothing without the mouse
}

// Without the mouse in use the terminal keeps its own use of the mouse: selecting text.
TEST(MouseStart, TheTerminalReportsTheMouseOnlyWhileItIsInUse) {
  TestSystem t(false);
  t.machine.caps.mouse = true;
  t.start();
  RunState& rs = t.rs;
  const bool& reporting = t.machine.mouse_reporting;
  mouse_start(screen_of(rs));  // use_mouse 0
  EXPECT_FALSE(reporting);
  rs.env.use_mouse = 1;
  mouse_start(screen_of(rs));
  EXPECT_TRUE(reporting);
  mouse_end(screen_of(rs));
  EXPECT_FALSE(reporting);
  mouse_start(screen_of(rs));
  EXPECT_TRUE(reporting);
  rs.env.use_mouse = 0;  // switched off in the settings, started again without an end first
  mouse_start(screen_of(rs));
  EXPECT_FALSE(reporting);

  TestSystem plain;  // no mouse on this terminal: never switched on
  plain.rs.env.use_mouse = 1;
  mouse_start(screen_of(plain.rs));
  EXPECT_FALSE(plain.machine.mouse_reporting);
}

// The switch goes out between frames, never into the middle of one's escape sequences.
TEST(MouseStart, ReportingWaitsForAFramePartlySent) {
  TestSystem t(false);
  t.machine.caps.mouse = true;
  t.start();
  clear_screen(t.p);
  at(t.p, 5, 1);
  put_text(t.p, "a frame the terminal takes slowly");
  t.machine.terminal_write_room = 10;
  present(t.p);
  ASSERT_FALSE(t.p.display.unsent.empty());
  t.rs.env.use_mouse = 1;
  mouse_start(screen_of(t.rs));
  EXPECT_FALSE(t.machine.mouse_reporting);
  t.machine.terminal_write_room = 1 << 30;
  present(t.p);
  EXPECT_TRUE(t.p.display.unsent.empty());
  EXPECT_TRUE(t.machine.mouse_reporting);
}

TEST_F(MouseFixture, PointingAtALabelLightsIt) {
  send(motion(24, 10));
  EXPECT_EQ(t.rs.screen.pointer.hot_label, 1);
  EXPECT_EQ(t.attr(24, 9), 0xE0);
  send(motion(24, 17));
  EXPECT_EQ(t.rs.screen.pointer.hot_label, 2);
  EXPECT_EQ(t.attr(24, 9), 0x70);
  EXPECT_EQ(t.attr(24, 16), 0xE0);
  send(motion(24, 15));  // between two labels
  EXPECT_EQ(t.rs.screen.pointer.hot_label, 0);
  EXPECT_EQ(t.attr(24, 16), 0x70);
  send(motion(10, 17));
  EXPECT_EQ(t.rs.screen.pointer.hot_label, 0);
}

TEST(LabelAtColumn, ShiftAndTheTenLabels) {
  const std::pair<int, int> cases[] = {{1, 21}, {6, 21}, {7, 0}, {9, 1}, {14, 1}, {15, 0}, {44, 0},
                                       {45, 6}, {50, 6}, {72, 0}, {73, 10}, {80, 10}};
  for (auto [col, label] : cases) EXPECT_EQ(label_at_column(col), label) << col;
}

TEST_F(MouseFixture, LeftClickOnALabelPressesItsKey) {
  send(motion(24, 18));
  send(press_at(0, 24, 18));
  EXPECT_EQ(next_key(), 0x8842);
}

TEST_F(MouseFixture, ClickOnShiftTogglesTheLock) {
  send(motion(24, 3));
  send(press_at(0, 24, 3));
  EXPECT_TRUE(t.rs.screen.labels.shift_lock);
  EXPECT_TRUE(t.rs.screen.labels.shifted);
  EXPECT_EQ(row_bytes(t.p, 24).substr(8, 6), "ELEVEN");
  EXPECT_EQ(next_key(), 0);
  send(press_at(0, 24, 3));
  EXPECT_FALSE(t.rs.screen.labels.shift_lock);
  EXPECT_EQ(row_bytes(t.p, 24).substr(8, 6), " ONE  ");
}

struct MouseChooserFixture : MouseFixture {
  ChooserState& c = t.rs.screen.chooser;
  void SetUp() override {
    MouseFixture::SetUp();
    begin_chooser(screen_of(t.rs), "T", 24, 30);
    for (int i = 1; i <= 45; ++i) add_item(screen_of(t.rs), "item" + std::to_string(i));
    ASSERT_TRUE(open_chooser(screen_of(t.rs), 1));
  }
  void send_in_chooser(const std::string& bytes) {
    t.machine.type(bytes, 5);
    const int64_t until = t.machine.now + DOUBLE_PRESS_MS + 50;
    while (t.machine.now < until && c.outcome == ChooserOutcome::none) chooser_pass(screen_of(t.rs));
  }
};

TEST_F(MouseChooserFixture, PointerMovesTheCursorAndLeftChooses) {
  send_in_chooser(motion(c.top_row + 4, 35));
  EXPECT_EQ(c.page_cursor, 4);
  send_in_chooser(motion(1, 35));  // above the list: the first row
  EXPECT_EQ(c.page_cursor, 1);
  send_in_chooser(motion(c.top_row + 3, 35));
  send_in_chooser(press_at(0, c.top_row + 3, 35));
  EXPECT_TRUE(close_chooser(screen_of(t.rs)));
  EXPECT_EQ(chosen_index(t.rs.screen.chooser), 3);
}

// Opening puts the pointer on the cursor item; closing puts it back where it was.
TEST_F(MouseChooserFixture, PointerGoesToTheCursorItemAndBack) {
  auto cell = [this] {
    const auto [x, y] = mouse_position(t.p);
    return std::make_pair(y / 8 + 1, x / 8 + 1);
  };
  EXPECT_EQ(cell(), std::make_pair(c.top_row + 1, c.left_col + 1));
  send_in_chooser(motion(c.top_row + 5, 40));
  send_in_chooser("\x1b");
  close_chooser(screen_of(t.rs));
  EXPECT_EQ(cell(), std::make_pair(21, 76));
}

TEST_F(MouseChooserFixture, RightCancels) {
  send_in_chooser(press_at(2, c.top_row + 3, 35));
  EXPECT_FALSE(close_chooser(screen_of(t.rs)));
}

TEST_F(MouseChooserFixture, BothButtonsTurnThePage) {
  const std::string at = ";35;" + std::to_string(c.top_row + 2);
  send_in_chooser("\x1b[<0" + at + "M\x1b[<2" + at + "M\x1b[<0" + at + "m\x1b[<2" + at + "m");
  EXPECT_EQ(c.outcome, ChooserOutcome::none);
  EXPECT_EQ(c.page_start, 20);
  close_chooser(screen_of(t.rs));
}

}  // namespace
}  // namespace chat3
