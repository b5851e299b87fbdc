// Highlighted handles: the full-width comparison and the menu of function 23.
#include <gtest/gtest.h>

#include "../incoming/receiving_fixture.h"
#include "members/highlight.h"

namespace chat3 {
namespace {

// Drives the menu of highlighted handles with scripted keys and looks at the ten slots afterwards.
// The fixture keeps one member list and one highlight list for a whole test, so each menu_item
// call works on what the calls before it left. The keys are queued in full before the menu
// function runs, and the function takes them as the virtual clock reaches them. Bells are compared
// as differences, because earlier steps may have rung too.
struct Highlight : ::testing::Test, ReceivingFixture {
  Screen s = screen_of(rs);
  std::vector<std::string> slots() const {
    std::vector<std::string> out;
    for (const auto& h : rs.members.highlight_list) out.push_back(h.str());
    return out;
  }
  // The menu: item `n` (1-based, from the cursor on `from`), then the keys of the item.
  void menu_item(int from, int n, std::initializer_list<std::string> then, int64_t gap_ms = 700) {
    std::vector<std::string> seq;
    // 0x1F moves the cursor down and 0x1E moves it up, so item 3 from item 1 takes two downs.
    for (int i = from; i < n; ++i) seq.push_back("\x1f");
    for (int i = from; i > n; --i) seq.push_back("\x1e");
    seq.push_back("\r");
    for (const auto& k : then) seq.push_back(k);
    // The last Escape leaves the menu, which is still open after an item has been done.
    seq.push_back("\x1b");
    int64_t at = gap_ms;
    for (const auto& k : seq) {
      t.machine.type(k, at);
      at += gap_ms;
    }
    highlight_menu_function(rs.members, s, rs.env, rs.keys.key_table);
  }
};

// The handle must have the padded length: "Taro" alone is too short and the field with one more
// space is 21 bytes. Case counts, and an empty text does not match the nine empty slots.
TEST(IsHighlighted, ComparesTheWholeTwentyByteField) {
  std::array<Text<20>, 10> list{};
  list[3].assign(handle_field("Taro"));
  EXPECT_TRUE(is_highlighted(list, handle_field("Taro")));
  EXPECT_FALSE(is_highlighted(list, "Taro"));
  EXPECT_FALSE(is_highlighted(list, handle_field("Taro ") + " "));
  EXPECT_FALSE(is_highlighted(list, ""));
  EXPECT_FALSE(is_highlighted(list, handle_field("taro")));
}

TEST_F(Highlight, RegisteringTakesTheFirstFreeSlotUntilTen) {
  add_member(rs.members, s, handle_field("Taro"));
  add_member(rs.members, s, handle_field("Hana"));
  menu_item(1, 1, {"\x1f", "\r"});  // the second real member
  EXPECT_EQ(slots()[0], handle_field("Hana"));
  // Slot 0 holds Hana, so this loop fills the other nine; clearing index 4 then leaves a single
  // gap in the middle.
  for (int i = 1; i < 10; ++i) rs.members.highlight_list[i].assign(handle_field("x" + std::to_string(i)));
  rs.members.highlight_list[4].clear();
  menu_item(1, 1, {"\r"});
  EXPECT_EQ(slots()[4], handle_field("Taro")) << "the freed slot is taken";

  // All ten in use: "登録数限界です", nothing changes (the message box rings; its second
  // keeps keys back, so they come slower).
  const auto before = slots();
  const int bells_before = bells();
  menu_item(1, 1, {}, 1500);
  EXPECT_EQ(slots(), before);
  EXPECT_EQ(bells() - bells_before, 1);
}

TEST_F(Highlight, RegisteringWithNoMemberRingsAndCancellingLeavesTheSlotFree) {
  const int before = bells();
  // Without a real member there is no chooser to open, so no keys are queued for one.
  menu_item(1, 1, {});
  EXPECT_EQ(bells() - before, 1) << "the bell alone, no message box";
  add_member(rs.members, s, handle_field("Taro"));
  menu_item(1, 1, {"\x1b"});
  EXPECT_TRUE(rs.members.highlight_list[0].empty());
}

TEST_F(Highlight, DeletingClearingAndTheMentionSetting) {
  rs.members.highlight_list[2].assign(handle_field("A"));
  rs.members.highlight_list[7].assign(handle_field("B"));
  // The chooser lists used slots only, here index 2 and index 7, so its second line has to lead
  // back to index 7. Deleting empties that slot and moves no other.
  menu_item(1, 2, {"\x1f", "\r"});  // the second listed handle: slot 8
  EXPECT_EQ(slots()[2], handle_field("A"));
  EXPECT_TRUE(rs.members.highlight_list[7].empty());

  menu_item(1, 3, {"\r"});  // "クリアしない" keeps the list
  EXPECT_EQ(slots()[2], handle_field("A"));
  menu_item(1, 3, {"\x1f", "\r"});
  for (const auto& s : slots()) EXPECT_EQ(s, "");

  const int before = bells();
  menu_item(1, 2, {});  // nothing to delete
  EXPECT_EQ(bells() - before, 1);

  rs.env.highlight_mentions = 1;
  menu_item(1, 4, {"\x1e", "\r"});  // the cursor starts on 強調 する
  EXPECT_EQ(rs.env.highlight_mentions, 0);
  menu_item(1, 4, {"\x1b"});
  EXPECT_EQ(rs.env.highlight_mentions, 0) << "cancelling leaves it";
}

TEST_F(Highlight, MenuAndChooserTexts) {
  add_member(rs.members, s, handle_field("Taro"));
  menu_item(1, 1, {"\x1b"});
  menu_item(1, 3, {"\x1b"});
  menu_item(1, 4, {"\x1b"});
  // The handle is entered only now because deleting from an empty list rings and shows no chooser,
  // and its title would be missing below.
  rs.members.highlight_list[0].assign(handle_field("Taro"));
  menu_item(1, 2, {"\x1b"});
  const std::string& shown = t.machine.terminal_output;
  for (const char* text : {"強調表示", " 登  録", " 削  除", " クリア", " 自分宛", "強調表示登録", "全ハンドル",
                           "クリアしない", "クリア する", "自分宛発言", "強調しない", "強調 する", "強調表示削除"})
    EXPECT_NE(shown.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace chat3
