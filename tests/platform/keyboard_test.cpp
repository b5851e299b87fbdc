#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

struct Keys : ::testing::Test {
  MachineRig t;
  Platform& p = t.p;
  FakeMachine& m = t.machine;

  // Polls until a key comes or `tries` polls found none; 0 when none came.
  KeyCode next(int tries = 3) {
    for (int i = 0; i < tries; ++i) {
      KeyCode k = 0;
      if (poll_key(p, k)) return k;
    }
    return 0;
  }
  std::vector<KeyCode> all() {
    std::vector<KeyCode> keys;
    for (KeyCode k; (k = next()) != 0;) keys.push_back(k);
    return keys;
  }
};

using Codes = std::vector<KeyCode>;

TEST_F(Keys, PushedKeyThenTypeAheadThenTheKeyboard) {
  m.type("k");
  type_ahead(p, sj("aあ"));
  push_key(p, 0x8841);
  EXPECT_EQ(all(), (Codes{0x8841, 'a', 0x82A0, 'k'}));
  KeyCode k = 1;
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_EQ(k, 0);
}

TEST_F(Keys, TypeAheadTakesAtMost80Bytes) {
  type_ahead(p, std::string(81, 'x'));
  EXPECT_EQ(next(), 0);
  type_ahead(p, std::string(80, 'y'));
  EXPECT_EQ(all().size(), 80u);
}

TEST_F(Keys, SpecialKeysDeliverTheirStringsAsCharacters) {
  ASSERT_TRUE(assign_keys(p, "PF1-\x88" "A PGUP-ab CSUP-\x1e HOME-\x88X"));
  m.type("\x1bOP\x1b[5~\x1b[A\x1b[H");
  EXPECT_EQ(all(), (Codes{0x8841, 'a', 'b', 30, 0x8858}));
}

TEST_F(Keys, SpecialKeyWithNothingAssignedIsSkipped) {
  ASSERT_TRUE(assign_keys(p, "PGUP-"));
  m.type("\x1b[5~z");
  EXPECT_EQ(all(), (Codes{'z'}));
}

TEST_F(Keys, DefaultTableGivesTheCursorKeysTheirControlCodes) {
  m.type("\x1b[A\x1b[B\x1b[D\x1b[C");
  EXPECT_EQ(all(), (Codes{30, 31, 29, 28}));
}

TEST_F(Keys, UnknownSymbolIsRefusedAndTheOthersAreStillAssigned) {
  EXPECT_FALSE(assign_keys(p, "PF1-x PF99-y END-z"));
  EXPECT_EQ(pending_error(p), sj("異常なキーシンボルでキー割り当てしました。"));
  EXPECT_EQ(key_string(p.keyboard, PF1), "x");
  EXPECT_EQ(key_string(p.keyboard, END), "z");
}

TEST_F(Keys, SaveAndRestoreTheWholeTable) {
  ASSERT_TRUE(assign_keys(p, "PF20-12345678901234567890 DEL-d"));
  const KeyTable saved = save_key_table(p);
  EXPECT_EQ(saved.size(), 620u);
  ASSERT_TRUE(assign_keys(p, "PF20-q DEL-"));
  restore_key_table(p, saved);
  EXPECT_EQ(key_string(p.keyboard, PF1 + 19), "12345678901234567890");
  EXPECT_EQ(key_string(p.keyboard, DEL), "d");
}

TEST_F(Keys, StringLongerThan20BytesKeepsItsFirst20) {
  ASSERT_TRUE(assign_keys(p, "PF2-abcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(key_string(p.keyboard, PF1 + 1), "abcdefghijklmnopqrst");
  EXPECT_EQ(key_string(p.keyboard, PF1 + 2), "");
}

TEST_F(Keys, EverySpecialKeyWithEveryModifierReachesItsSlot) {
  std::string items;
  for (int key = 0; key < EXEC; ++key)
    items += std::string(items.empty() ? "" : " ") + std::string(special_key_name(key)) + "-" +
             static_cast<char>(key < 26 ? 'a' + key : 'A' + key - 26);
  ASSERT_TRUE(assign_keys(p, items));
  const uint8_t mod_sets[] = {0, MOD_SHIFT, MOD_CTRL, MOD_ALT, MOD_SHIFT | MOD_CTRL};
  for (int key = 0; key < EXEC; ++key) {
    for (uint8_t mods : mod_sets) {
      const bool shift = (mods & MOD_SHIFT) || (key >= PF1 + 10 && key < PF1 + 20);
      // Shift+F1-F10 are PF11-PF20.
      const int slot = (mods & MOD_SHIFT) && key < PF1 + 10 ? key + 10 : key;
      m.press(key, mods);
      const KeyCode k = next();
      SCOPED_TRACE(std::string(special_key_name(key)) + " mods " + std::to_string(mods));
      EXPECT_EQ(k, static_cast<KeyCode>(slot < 26 ? 'a' + slot : 'A' + slot - 26));
      EXPECT_EQ(shift_down(p), shift);
      EXPECT_EQ(ctrl_down(p), (mods & MOD_CTRL) != 0);
    }
  }
}

TEST_F(Keys, ShiftedKeyIsAnnouncedOnePollAheadAndStaysUntilTheNextKey) {
  ASSERT_TRUE(assign_keys(p, "PF13-\x88" "C"));
  m.type("\x1b[1;2R");  // Shift+F3
  KeyCode k = 0;
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_TRUE(shift_down(p));
  ASSERT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 0x8843);
  EXPECT_TRUE(shift_down(p));
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_TRUE(shift_down(p));  // still: no key was read since
  m.type("x");
  ASSERT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 'x');
  EXPECT_FALSE(shift_down(p));
}

TEST_F(Keys, ShiftStaysOnWhileAMultiByteStringIsDelivered) {
  ASSERT_TRUE(assign_keys(p, "CSUP-abc"));
  m.type("\x1b[1;2A");
  EXPECT_EQ(next(), 'a');
  EXPECT_TRUE(shift_down(p));
  EXPECT_EQ(all(), (Codes{'b', 'c'}));
  EXPECT_TRUE(shift_down(p));
}

TEST_F(Keys, ShiftedKeysInARowAreEachAnnounced) {
  m.type("\x1b[1;2A\x1b[1;2B");
  KeyCode k = 0;
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 30);
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_TRUE(shift_down(p));
  EXPECT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 31);
}

TEST_F(Keys, PushedKeyEndsTheShiftOfTheLastKey) {
  m.type("\x1b[1;2A");
  EXPECT_EQ(next(), 30);
  ASSERT_TRUE(shift_down(p));
  push_key(p, 0x8843);
  EXPECT_EQ(next(), 0x8843);
  EXPECT_FALSE(shift_down(p));
}

TEST_F(Keys, CtrlComesWithControlBytesAndCtrlModifiedKeys) {
  struct Case {
    const char* bytes;
    KeyCode key;
    bool ctrl;
  };
  const Case cases[] = {
      {"\x01", 1, true}, {"\x1a", 26, true}, {"\x03", 3, true}, {"\r", 13, false}, {"\t", 9, false},
      {"\x7f", 8, false}, {"\x1b[1;5C", 28, true}, {"\x1b[C", 28, false}, {"q", 'q', false},
  };
  for (const auto& c : cases) {
    m.type(c.bytes);
    EXPECT_EQ(next(), c.key) << c.bytes;
    EXPECT_EQ(ctrl_down(p), c.ctrl) << c.bytes;
  }
}

TEST_F(Keys, CharacterTheCodePageLacksRingsTheBell) {
  m.type("\xf0\x9f\x98\x80");
  m.terminal_output.clear();
  EXPECT_EQ(next(), 0);
  EXPECT_NE(m.terminal_output.find('\a'), std::string::npos);
}

TEST_F(Keys, LoneEscapeNeedsTheTimeoutOnThePlatformClock) {
  m.type("\x1b");
  EXPECT_EQ(next(), 0);
  m.now += ESCAPE_TIMEOUT_MS;
  EXPECT_EQ(next(), 27);
}

TEST(KittyKeys, HeldModifiersAreTheRealState) {
  MachineRig t(false);
  t.machine.caps.kitty_keyboard = true;
  t.start();
  Platform& p = t.p;
  KeyCode k = 0;
  t.machine.type("\x1b[57441;2u");
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_TRUE(shift_down(p));
  t.machine.type("\x1b[57442;6u");
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_TRUE(ctrl_down(p));
  t.machine.type("\x1b[57441;5:3u\x1b[57442;1:3u");
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_FALSE(shift_down(p));
  EXPECT_FALSE(ctrl_down(p));
}

TEST(KittyKeys, ShiftedKeyStillAnnouncedThenShiftFollowsTheRealKey) {
  MachineRig t(false);
  t.machine.caps.kitty_keyboard = true;
  t.start();
  Platform& p = t.p;
  ASSERT_TRUE(assign_keys(p, "PF13-\x88" "C"));
  // Shift down, F3 pressed and released, Shift up: all in one read.
  t.machine.type("\x1b[57441;2u\x1b[1;2:1R\x1b[1;2:3R\x1b[57441;1:3u");
  KeyCode k = 0;
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_TRUE(shift_down(p));
  ASSERT_TRUE(poll_key(p, k));
  EXPECT_EQ(k, 0x8843);
  EXPECT_TRUE(shift_down(p));
  EXPECT_FALSE(poll_key(p, k));
  EXPECT_FALSE(shift_down(p));  // released: no waiting for the next key
}

// The mouse, with terminal mouse reporting.
struct MouseTest : ::testing::Test {
  MachineRig t{false};
  Platform& p = t.p;
  FakeMachine& m = t.machine;
  void SetUp() override {
    m.caps.mouse = true;
    t.start();
    ASSERT_TRUE(mouse_init(p));
  }
  void report(const std::string& bytes, int64_t at) {
    m.now = at;
    m.type(bytes);
    pump(p);
  }
};

TEST_F(MouseTest, PresentOnlyWithReportingAndNotWhenTurnedOff) {
  EXPECT_TRUE(mouse_present(p));
  MachineRig plain;
  EXPECT_FALSE(mouse_present(plain.p));
  MachineRig off(false);
  off.machine.caps.mouse = true;
  off.machine.env["CHAT_MOUSE"] = "0";
  off.start();
  EXPECT_FALSE(mouse_present(off.p));
}

TEST_F(MouseTest, InitialisingTwiceOrWithoutAMouseIsRefused) {
  EXPECT_FALSE(mouse_init(p));
  EXPECT_EQ(pending_error(p), sj("マウスライブラリを二重に初期化しました。"));
  clear_error(p);
  mouse_end(p);
  EXPECT_TRUE(mouse_init(p));
  MachineRig plain;
  EXPECT_FALSE(mouse_init(plain.p));
  EXPECT_EQ(pending_error(plain.p), sj("マウスが装着されていません。"));
}

TEST_F(MouseTest, PositionInPixelsAndMotionSinceLastAsked) {
  report("\x1b[<35;10;5M", 0);
  EXPECT_EQ(mouse_position(p), std::make_pair(72, 32));
  mouse_motion(p);
  report("\x1b[<35;12;4M", 10);
  EXPECT_EQ(mouse_motion(p), std::make_pair(16, -8));
  EXPECT_EQ(mouse_motion(p), std::make_pair(0, 0));
  mouse_move_to(p, 8, 8);
  EXPECT_EQ(mouse_motion(p), std::make_pair(0, 0));
  EXPECT_EQ(mouse_position(p), std::make_pair(8, 8));
}

TEST_F(MouseTest, VerticalRangeLimitsThePointer) {
  mouse_vertical_range(p, 0, 191);
  report("\x1b[<35;1;25M", 0);
  EXPECT_EQ(mouse_position(p).second, 191);  // row 25 would be 192
  mouse_vertical_range(p, 16, 40);
  EXPECT_EQ(mouse_position(p).second, 40);
}

TEST_F(MouseTest, PressCountsOnceTheDoublePressTimeHasPassed) {
  report("\x1b[<0;3;3M", 1000);
  report("\x1b[<0;3;3m", 1050);
  m.now = 1000 + DOUBLE_PRESS_MS - 1;
  EXPECT_EQ(left_presses(p), 0);
  m.now = 1000 + DOUBLE_PRESS_MS;
  EXPECT_EQ(left_presses(p), 1);
  EXPECT_EQ(left_presses(p), 0);
  EXPECT_EQ(right_presses(p), 0);
  EXPECT_TRUE(left_released(p));
  EXPECT_FALSE(left_released(p));
}

TEST_F(MouseTest, BothButtonsWithinTheDoublePressTimeCountTogetherAtOnce) {
  report("\x1b[<0;3;3M", 1000);
  report("\x1b[<2;3;3M", 1000 + DOUBLE_PRESS_MS - 50);
  EXPECT_EQ(left_presses(p), 1);
  EXPECT_EQ(right_presses(p), 1);
  EXPECT_TRUE(left_held(p));
  EXPECT_TRUE(right_held(p));
}

TEST_F(MouseTest, ButtonsFurtherApartCountSeparately) {
  report("\x1b[<0;3;3M", 1000);
  report("\x1b[<2;3;3M", 1000 + DOUBLE_PRESS_MS + 10);
  EXPECT_EQ(left_presses(p), 1);
  EXPECT_EQ(right_presses(p), 0);
  m.now += DOUBLE_PRESS_MS;
  EXPECT_EQ(right_presses(p), 1);
}

TEST_F(MouseTest, HeldBackPressWakesTheIdleWait) {
  report("\x1b[<0;3;3M", 1000);
  idle(p);
  EXPECT_EQ(m.now, 1000 + DOUBLE_PRESS_MS);
  EXPECT_EQ(left_presses(p), 1);
}

}  // namespace
}  // namespace chat3
