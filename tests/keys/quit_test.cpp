// The quit confirmation, reached through the key table like any function.
#include <gtest/gtest.h>

#include "app/adapters_settings.h"
#include "app/dispatch.h"
#include "keys/key_file.h"
#include "screen/chooser.h"
#include "screen/labels.h"
#include "app/run_state.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

struct QuitFixture : ::testing::Test {
  TestSystem t;
  void SetUp() override {
    reset_labels(screen_of(t.rs));
    Screen screen = screen_of(t.rs);
    apply_key_line(t.rs.keys, screen, sj("F10 45 終了"));
    install_key_strings(screen_of(t.rs));
    draw_label_row(screen_of(t.rs));
  }
  // PF10 pressed in the input line, with the answer typed after the chooser is up.
  void quit_key_then(const std::string& answer) {
    t.machine.type(answer, 50);
    t.rs.screen.current_key = 0x884A;
    dispatch_key(t.rs);
  }
};

TEST_F(QuitFixture, ChooserAboveTheQuitLabel) {
  t.machine.type("\x1b", 50);
  const Grid before = t.p.console.grid;
  quit_function(t.rs);
  const ChooserState& c = t.rs.screen.chooser;
  EXPECT_EQ(c.title.view(), sj("確　認"));
  EXPECT_EQ(c.item_count, 2);
  EXPECT_EQ(c.items[0].view(), sj("終了しない"));
  EXPECT_EQ(c.items[1].view(), sj("終了 する"));
  EXPECT_EQ(c.top_row, 20);
  EXPECT_EQ(c.left_col, 79 - 10);  // above PF10's column 73, moved left to fit
  EXPECT_NE(t.machine.terminal_output.find("確　認"), std::string::npos);
  EXPECT_EQ(t.p.console.grid, before);
  EXPECT_FALSE(t.rs.quit_requested);
}

TEST_F(QuitFixture, Answers) {
  struct Case {
    const char* keys;
    bool quits;
  } cases[] = {{"\r", false}, {"\x1b[B\r", true}, {"\x1b", false}, {"\x1b[B\x1b[B\r", false}};
  for (const Case& c : cases) {
    t.rs.quit_requested = !c.quits;  // the answer sets or clears it either way
    quit_key_then(c.keys);
    EXPECT_EQ(t.rs.quit_requested, c.quits) << c.keys + 0;
    EXPECT_EQ(t.rs.screen.current_key, 0);
    EXPECT_EQ(t.rs.screen.keyboard_mode, KeyboardMode::input_line);
  }
}

TEST_F(QuitFixture, LeftAloneItKeepsRunning) {
  quit_key_then("");
  EXPECT_FALSE(t.rs.quit_requested);
  EXPECT_GT(t.machine.now, 20000);
}

}  // namespace
}  // namespace chat3
