// Key dispatch: the three function tables, the PF keys with Shift and the shift lock, the
// editing and control keys, and the two-stroke wait.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/adapters_members.h"
#include "app/adapters_settings.h"
#include "app/adapters_windows.h"
#include "app/dispatch.h"
#include "app/adapters_input.h"
#include "input/input_line.h"
#include "keys/key_table.h"
#include "members/highlight.h"
#include "members/member_list.h"
#include "screen/chooser.h"
#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/views.h"
#include "app/run_state.h"
#include "support/helpers.h"
#include "support/test_system.h"
#include "windows/window_functions.h"

namespace chat3 {
namespace {

constexpr int NOTHING = 33;  // a function that does nothing in every table

// What each function number runs in the input line, a dialog field and a chooser.
struct TableRow {
  int f;
  Operation main, field, chooser;
};

TEST(FunctionTables, EachContextRunsItsOwnOperations) {
  const TableRow rows[] = {
      {1, on_screen<move_right>, on_screen<move_right>, on_screen<chooser_next_page>},
      {2, on_screen<move_left>, on_screen<move_left>, on_screen<chooser_previous_page>},
      {3, on_screen<move_other_row>, nullptr, on_screen<chooser_cursor_up>},
      {4, on_screen<move_other_row>, nullptr, on_screen<chooser_cursor_down>},
      {5, on_screen<enter_line>, on_screen<enter_line>, on_screen<chooser_choose>},
      {6, on_screen<delete_char>, on_screen<delete_char>, nullptr},
      {7, on_screen<move_to_start>, on_screen<move_to_start>, nullptr},
      {8, on_screen<move_to_end>, on_screen<move_to_end>, nullptr},
      {9, on_screen<delete_to_end>, on_screen<delete_to_end>, nullptr},
      {10, on_screen<delete_to_start>, on_screen<delete_to_start>, nullptr},
      {11, on_screen<clear_line>, on_screen<clear_line>, nullptr},
      {12, on_screen<undo_edit>, on_screen<undo_edit>, on_screen<chooser_cancel>},
      {13, on_screen<cancel_edit>, on_screen<cancel_edit>, nullptr},
      {16, on_screen<view_start_function>, nullptr, nullptr},
      {17, on_screen<view_end_function>, nullptr, nullptr},
      {18, on_screen<view_back_function>, nullptr, nullptr},
      {19, on_screen<view_forward_function>, nullptr, nullptr},
      {20, on_screen<view_search_function>, nullptr, nullptr},
      {21, on_screen<view_copy_function>, nullptr, nullptr},
      {22, on_screen<view_close_function>, nullptr, nullptr},
      {23, highlight_menu_function, nullptr, nullptr},
      {24, select_member_function, nullptr, nullptr},
      {25, member_menu_function, nullptr, nullptr},
      {33, nullptr, nullptr, nullptr},
      {34, nullptr, nullptr, nullptr},
      {35, nullptr, nullptr, nullptr},
      {36, settings_menu_function, nullptr, nullptr},
      {37, single_area_function, nullptr, nullptr},
      {38, seven_windows_function, nullptr, nullptr},
      {39, five_windows_function, nullptr, nullptr},
      {40, three_windows_function, nullptr, nullptr},
      {41, two_windows_function, nullptr, nullptr},
      {42, auto_assign_function, nullptr, nullptr},
      {43, move_to_top_function, nullptr, nullptr},
      {44, window_menu_function, nullptr, nullptr},
      {45, quit_function, nullptr, nullptr},
      {46, switch_line, switch_line, nullptr},
      {47, reconnect_function, nullptr, nullptr},
  };
  for (const TableRow& r : rows) {
    SCOPED_TRACE(r.f);
    EXPECT_EQ(main_function(r.f), r.main);
    EXPECT_EQ(field_function(r.f), r.field);
    EXPECT_EQ(chooser_function(r.f), r.chooser);
  }
  // Outside the input line nothing but the listed numbers does anything.
  for (int f = 14; f <= 44; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(field_function(f), nullptr);
    EXPECT_EQ(chooser_function(f), nullptr);
  }
  EXPECT_EQ(main_function(0), nullptr);
  EXPECT_EQ(main_function(FUNCTION_COUNT + 1), nullptr);
}

// A number that does nothing in the current table still swallows the key.
TEST(FunctionTables, NumberWithoutOperationStillConsumes) {
  TestSystem t;
  t.rs.keys.key_table[1] = 14;
  for (KeyboardMode mode : {KeyboardMode::dialog_field, KeyboardMode::chooser}) {
    t.rs.screen.keyboard_mode = mode;
    t.rs.screen.current_key = PF_FIRST;
    const int before = bells_rung(t);
    dispatch_key(t.rs);
    EXPECT_EQ(t.rs.screen.current_key, 0) << static_cast<int>(mode);
    EXPECT_EQ(bells_rung(t), before) << static_cast<int>(mode);
  }
}

// Which slots a key reaches: it is consumed exactly when that slot holds a function.
struct SlotCase {
  KeyCode key;
  int slot;  // 0: the key reaches no slot
};

TEST(Dispatch, KeysReachTheirSlots) {
  const SlotCase cases[] = {
      {0x8841, 1},  {0x884A, 10}, {0x884B, 11}, {0x8854, 20}, {0x8855, 21}, {0x8856, 22},
      {0x8858, 24}, {0x885A, 26}, {0x885B, 27}, {0x885D, 29}, {1, 31},      {8, 38},
      {9, 39},      {13, 43},     {27, 57},     {28, 58},     {29, 59},     {30, 60},
      {31, 61},     {0x885E, 0},  {0x8840, 0},  {'a', 0},     {0x8140, 0},
  };
  TestSystem t;
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.key);
    for (int bound = 1; bound <= KEY_SLOTS; ++bound) {
      t.rs.keys.key_table.fill(0);
      t.rs.keys.key_table[bound] = NOTHING;
      t.rs.screen.current_key = c.key;
      dispatch_key(t.rs);
      const bool consumed = t.rs.screen.current_key == 0;
      if (consumed != (bound == c.slot)) ADD_FAILURE() << "bound slot " << bound;
    }
  }
}

TEST(Dispatch, UnboundKeyPassesThrough) {
  TestSystem t;
  for (KeyCode k : {KeyCode{0x8843}, KeyCode{13}, KeyCode{0x8855}}) {
    t.rs.screen.current_key = k;
    dispatch_key(t.rs);
    EXPECT_EQ(t.rs.screen.current_key, k);
  }
}

// PF3 and PF13 bound differently: which one runs, by Shift and the shift lock.
TEST(Dispatch, ShiftAndShiftLockSelectTheSecondSet) {
  struct Case {
    bool shift_held, lock;
    int slot;
  } cases[] = {{false, false, 3}, {true, false, 13}, {false, true, 13}, {true, true, 3}};
  for (const Case& c : cases) {
    for (int bound : {3, 13}) {
      TestSystem t;
      t.rs.keys.key_table[bound] = NOTHING;
      t.rs.screen.labels.shift_lock = c.lock;
      t.p.keyboard.shift = c.shift_held;
      track_shift(screen_of(t.rs));
      t.rs.screen.current_key = 0x8843;
      dispatch_key(t.rs);
      EXPECT_EQ(t.rs.screen.current_key == 0, bound == c.slot)
          << "shift " << c.shift_held << " lock " << c.lock << " bound " << bound;
    }
  }
}

TEST(Dispatch, ShiftedCodeBeyondTwentyIsNotConsumed) {
  TestSystem t;
  t.rs.keys.key_table.fill(NOTHING);
  t.p.keyboard.shift = true;
  t.rs.screen.current_key = 0x884B;  // slot 21 once shifted: beyond the PF keys
  dispatch_key(t.rs);
  EXPECT_EQ(t.rs.screen.current_key, 0x884B);
}

// F10 right after Shift+F1: Shift went with the first key only.
TEST(Dispatch, UnshiftedKeyAfterAShiftedOneTakesTheFirstSet) {
  TestSystem t;
  install_key_strings(screen_of(t.rs));
  t.rs.keys.key_table[11] = NOTHING;  // Shift+F1
  t.rs.keys.key_table[10] = NOTHING;  // F10 (Shift+F10 is unbound)
  t.machine.type("\x1b[1;2P\x1b[21~");
  for (int consumed = 0, polls = 0; consumed < 2 && polls < 10; ++polls) {
    KeyCode k = 0;
    if (!poll_key(t.p, k)) {
      track_shift(screen_of(t.rs));  // the editor's pass between polls
      continue;
    }
    t.rs.screen.current_key = k;
    dispatch_key(t.rs);
    EXPECT_EQ(t.rs.screen.current_key, 0) << "key " << consumed + 1;
    ++consumed;
  }
  EXPECT_FALSE(t.rs.screen.labels.shifted);
}

struct PrefixFixture : ::testing::Test {
  TestSystem t;
  std::string row23;
  void SetUp() override {
    t.rs.keys.prefix_keys[1] = 11;             // Ctrl-K
    t.rs.keys.key_table[41] = 0x80;     // Ctrl-K starts a sequence
    t.rs.keys.key_table[81] = NOTHING;  // Ctrl-K S: base 62 of prefix entry 1, S is 19
    at(t.p, 23, 1);
    put_text(t.p, "abcdefgh");
    row23 = row_bytes(t.p, 23);
    t.rs.screen.current_key = 11;
  }
};

TEST_F(PrefixFixture, SecondKeyAsLetterOrControlRunsTheSequence) {
  for (const char* second : {"s", "S", "\x13"}) {
    SCOPED_TRACE(second);
    present(t.p);  // the terminal shows the restored row again
    t.machine.terminal_output.clear();
    t.machine.type(second, 300);
    t.rs.screen.current_key = 11;
    const int64_t start = t.machine.now;
    dispatch_key(t.rs);
    EXPECT_EQ(t.rs.screen.current_key, 0);
    EXPECT_LT(t.machine.now - start, 1000);
    // The prompt was on the screen while waiting, and row 23 is back.
    EXPECT_NE(t.machine.terminal_output.find("^K"), std::string::npos);
    EXPECT_EQ(row_bytes(t.p, 23), row23);
  }
}

TEST_F(PrefixFixture, TimesOutAfterFiveSecondsAndRestoresRow23) {
  t.machine.type("s", 7000);  // too late: it stays for whoever reads next
  const int64_t start = t.machine.now;
  dispatch_key(t.rs);
  EXPECT_EQ(t.rs.screen.current_key, 0);
  EXPECT_GE(t.machine.now - start, 5000);
  EXPECT_LT(t.machine.now - start, 5100);
  EXPECT_EQ(row_bytes(t.p, 23), row23);
  KeyCode k = 0;
  t.machine.now = 7000;
  EXPECT_TRUE(poll_key(t.p, k));
  EXPECT_EQ(k, 's');
}

TEST_F(PrefixFixture, BlankPassesThroughToTheLine) {
  t.machine.type(" ", 100);
  dispatch_key(t.rs);
  EXPECT_EQ(t.rs.screen.current_key, ' ');
  EXPECT_EQ(row_bytes(t.p, 23), row23);
}

TEST_F(PrefixFixture, FrontEndIsOffWhileWaiting) {
  t.machine.env["FEPON"] = "fep-on";
  t.machine.env["FEPOFF"] = "fep-off";
  t.rs.env.fep_control = 1;
  t.machine.type("s", 100);
  dispatch_key(t.rs);
  EXPECT_EQ(t.machine.detached, (std::vector<std::string>{"fep-off", "fep-on"}));
}

TEST_F(PrefixFixture, UnboundSequenceHandsTheSecondKeyOn) {
  t.machine.type("x", 100);  // Ctrl-K X: a control letter, but nothing bound
  dispatch_key(t.rs);
  EXPECT_EQ(t.rs.screen.current_key, 'x');  // no function in that slot: the key goes on
}

TEST(ControlLetter, Values) {
  const std::pair<KeyCode, int> cases[] = {{'A', 1}, {'a', 1}, {1, 1},     {'[', 27}, {27, 27},
                                           {'^', 30}, {'_', 31}, {'1', 17}, {' ', 0},  {'@', 0},
                                           {0x8140, 0}, {0xB1, 0}, {0, 0}};
  for (auto [x, c] : cases) EXPECT_EQ(control_letter(x), c) << x;
}

}  // namespace
}  // namespace chat3
