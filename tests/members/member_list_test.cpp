// The member list and the addressing text built from a chosen member.
#include <gtest/gtest.h>

#include "../incoming/receiving_fixture.h"
#include "members/member_list.h"

namespace chat3 {
namespace {

// Checks how a chosen member becomes the text that addresses them, from the bare name up to the
// keys put into the typeahead. The first tests feed names straight to address_prefix and
// has_honorific. The later ones fill the member list, choose from it with scripted keys and read
// the typeahead. The list begins with two addressing words, 皆さん and ＡＬＬ, so the first real member
// is entry 3 and total counts are two above the real ones.
TEST(AddressPrefix, Table) {
  // Spaces around the name go, half-width and full-width alike, and さん is added only to a name
  // without an ending of its own. ＡＬＬ never takes one. A name of spaces gives an empty text, not a
  // lone ＞.
  struct Case {
    const char* name;
    bool honorific;
    const char* text;
  } cases[] = {
      {"Taro", true, "＞Taroさん"},
      {"Taro", false, "＞Taro"},
      {"  Taro  　", true, "＞Taroさん"},
      {"Hanaちゃん", true, "＞Hanaちゃん"},
      {"Hanaﾁｬﾝ", true, "＞Hanaﾁｬﾝ"},
      {"Ken君", true, "＞Ken君"},
      {"Yuki様", true, "＞Yuki様"},
      {"Tono殿", true, "＞Tono殿"},
      {"Jiroくん", true, "＞Jiroくん"},
      {"Aさま", true, "＞Aさま"},
      {"Bはん", true, "＞Bはん"},
      {"Cｻﾝ", true, "＞Cｻﾝ"},
      {"Dｸﾝ", true, "＞Dｸﾝ"},
      {"Eｻﾏ", true, "＞Eｻﾏ"},
      {"皆さん", true, "＞皆さん"},
      {"ＡＬＬ", true, "＞ＡＬＬ"},
      {"ＡＬＬ", false, "＞ＡＬＬ"},
      {"Hanaちゃん", false, "＞Hanaちゃん"},
      {"   ", true, ""},
      {"", true, ""},
      {"ん", true, "＞んさん"},  // one character of an ending is not the ending
  };
  for (const auto& c : cases)
    EXPECT_EQ(address_prefix(sj(c.name), c.honorific).str(), sj(c.text)) << c.name << " " << c.honorific;
}

// The endings differ in bytes per character: ﾁｬﾝ is three bytes and さん is four. The text therefore
// has to be walked from its start to know where a character begins.
TEST(HasHonorific, CountsCharactersNotBytes) {
  EXPECT_TRUE(has_honorific(sj("＞さん")));
  EXPECT_TRUE(has_honorific(sj("ﾁｬﾝ")));
  EXPECT_FALSE(has_honorific(sj("＞さ")));
  EXPECT_FALSE(has_honorific(""));
  // 0x8C 0x4E is 君; a text ending in the byte pair 0x8C 0x4E across two characters is not.
  EXPECT_FALSE(has_honorific("\x8c"));
  // 'ｻ' 'ﾝ' (0xBB 0xDD) as the trail bytes of double-byte characters do not count.
  EXPECT_FALSE(has_honorific("\x81\xbb\x81\xdd"));
}

struct Members : ::testing::Test, ReceivingFixture {
  // Base classes are built before members, so rs is complete when the screen is made from it.
  Screen s = screen_of(rs);
};

TEST_F(Members, ResetHoldsTheTwoAddressingWordsWithoutABell) {
  const int before = bells();
  reset_member_list(rs.members, rs.line.offline);
  EXPECT_EQ(bells(), before);
  // This is a reference, so the checks after the second reset see the new entries through it.
  const MemberList& list = rs.members.list;
  ASSERT_EQ(list.member_count, 2);
  EXPECT_EQ(list.entries[0].handle.str(), handle_field(sj("皆さん")));
  EXPECT_EQ(list.entries[1].handle.str(), handle_field(sj("ＡＬＬ")));
  // Online the two words carry eight zero bytes, which stand for no ID; offline they get IDs of
  // their own.
  EXPECT_EQ(std::string(list.entries[0].id.data(), 8), std::string(8, '\0'));
  EXPECT_EQ(real_member_count(rs.members), 0);
  EXPECT_EQ(rs.env.bell_mode, 2) << "bell_mode is put back";

  rs.line.offline = true;
  reset_member_list(rs.members, rs.line.offline);
  EXPECT_EQ(std::string(list.entries[0].id.data(), 8), "NIF01111");
  EXPECT_EQ(std::string(list.entries[1].id.data(), 8), "NIF02222");
}

TEST_F(Members, SameHandleOnceAndTheBellOnlyTheFirstTime) {
  const int before = bells();
  add_member(rs.members, s, handle_field("Taro"));
  add_member(rs.members, s, handle_field("Taro"));
  // Three is the two addressing words and Taro once.
  EXPECT_EQ(rs.members.list.member_count, 3);
  EXPECT_EQ(bells() - before, 1);
  add_member(rs.members, s, handle_field("Taro "));  // the same after padding: the fields compare equal
  EXPECT_EQ(rs.members.list.member_count, 3);
  reset_member_list(rs.members, rs.line.offline);
  add_member(rs.members, s, handle_field("Taro"));
  EXPECT_EQ(bells() - before, 2) << "after a reset the speaker is new again";
}

// The limit of 60 counts the two addressing words, which leaves 58 members, m0 to m57. m57 stands
// at index 2 + 57 = 59, the last one.
TEST_F(Members, ListStopsAtSixtyWithoutABell) {
  for (int i = 0; i < 70; ++i) add_member(rs.members, s, handle_field("m" + std::to_string(i)));
  EXPECT_EQ(rs.members.list.member_count, 60);
  EXPECT_EQ(real_member_count(rs.members), 58);
  EXPECT_EQ(rs.members.list.entries[59].handle.str(), handle_field("m57"));
  const int before = bells();
  // A speaker who finds the list full is not added and does not ring either, although the name is
  // new.
  line("[::Newcomer]hello");
  EXPECT_EQ(bells(), before);
  EXPECT_EQ(rs.members.list.member_count, 60);
}

TEST_F(Members, SelectingAMemberTypesTheAddressAndSends) {
  add_member(rs.members, s, handle_field("Taro"));
  keys({"\x1f", "\x1f", "\r"});  // down twice: Taro
  select_member_function(rs.members, s, rs.keys.key_table);
  // The carriage return behind the address is what sends it; without it the text waits on the
  // input line.
  EXPECT_EQ(t.p.keyboard.typeahead, sj("＞Taroさん") + "\r");
  // Choices count from 1 and include the addressing words, so Taro is 3.
  EXPECT_EQ(rs.members.list.last_member_choice, 3);

  // send_on_select 1: only typed.
  t.p.keyboard.typeahead.clear();
  rs.env.send_on_select = 1;
  keys({"\r"});  // the cursor stands on the last choice
  select_member_function(rs.members, s, rs.keys.key_table);
  EXPECT_EQ(t.p.keyboard.typeahead, sj("＞Taroさん"));
}

TEST(MemberSelection, CtrlInvertsSendOnSelect) {
  struct Case {
    int send_on_select;
    // The line is sent when exactly one of the two holds: send_on_select is 0, or Ctrl is down.
    // With 0 and Ctrl, or with 1 and no Ctrl, the text is only typed.
    bool ctrl;
    bool sent;
  } cases[] = {{0, false, true}, {0, true, false}, {1, false, false}, {1, true, true}};
  for (const auto& c : cases) {
    // Each row gets a fresh fixture, since the last choice and the typeahead would otherwise carry
    // over from the row before.
    ReceivingFixture f;
    f.rs.env.send_on_select = static_cast<uint16_t>(c.send_on_select);
    f.t.p.keyboard.kitty = true;  // a terminal that reports Ctrl held by itself
    f.t.p.keyboard.ctrl_held = c.ctrl;
    f.keys({"\r"});  // the cursor on the first entry
    Screen s = screen_of(f.rs);
    select_member_function(f.rs.members, s, f.rs.keys.key_table);
    EXPECT_EQ(f.t.p.keyboard.typeahead, sj("＞皆さん") + (c.sent ? "\r" : ""))
        << "send_on_select " << c.send_on_select << " ctrl " << c.ctrl;
  }
}

TEST_F(Members, ChoosingAllAndCancelling) {
  keys({"\x1f", "\r"});
  select_member_function(rs.members, s, rs.keys.key_table);
  EXPECT_EQ(t.p.keyboard.typeahead, sj("＞ＡＬＬ") + "\r");
  // Emptied first, so that the check after the cancelling cannot meet the text of the earlier
  // choice.
  t.p.keyboard.typeahead.clear();
  keys({"\x1b"});
  select_member_function(rs.members, s, rs.keys.key_table);
  EXPECT_EQ(t.p.keyboard.typeahead, "") << "a cancelled chooser types nothing";
}

// This chooser leaves the addressing words out, so one step down from Taro is Hana, who is entry 4
// of the full list. It returns an empty text when nobody real is there.
TEST_F(Members, RealMemberChooserIsEmptyWithOnlyTheAddressingWords) {
  EXPECT_TRUE(choose_real_member(rs.members, s, "x", 24, 70).empty());
  add_member(rs.members, s, handle_field("Taro"));
  add_member(rs.members, s, handle_field("Hana"));
  keys({"\x1f", "\r"});
  EXPECT_EQ(choose_real_member(rs.members, s, "x", 24, 70).str(), handle_field("Hana"));
  EXPECT_EQ(rs.members.list.last_member_choice, 1) << "not changed by the real-member chooser";
}

TEST_F(Members, MemberMenuClearsAndSetsTheTwoSettings) {
  add_member(rs.members, s, handle_field("Taro"));
  // The menu stays open after each item with the cursor on the item just used, so a single down
  // reaches the next one. The last Escape closes it.
  keys({"\r",                // クリア
        "\x1f", "\r", "\x1e", "\r",  // 敬称: the cursor starts on (さん)有り; up to 無し
        "\x1f", "\r", "\x1f", "\r",  // 送信: from する down to しない
        "\x1b"});
  member_menu_function(rs.members, s, rs.env, rs.keys.key_table, rs.line.offline);
  EXPECT_EQ(rs.members.list.member_count, 2);
  EXPECT_EQ(rs.env.add_honorific, 0);
  // The setting runs against its wording: しない is stored as 1, and 0 means that the line is sent.
  EXPECT_EQ(rs.env.send_on_select, 1);
}

TEST_F(Members, MenuAndChooserTexts) {
  keys({"\x1b"});
  select_member_function(rs.members, s, rs.keys.key_table);
  // Both choosers are opened and cancelled, which is enough to put their titles and items into the
  // terminal output searched below.
  keys({"\x1f", "\r", "\x1b", "\x1f", "\r", "\x1b", "\x1b"});  // 敬  称, 送  信, each cancelled
  member_menu_function(rs.members, s, rs.env, rs.keys.key_table, rs.line.offline);
  const std::string& shown = t.machine.terminal_output;
  for (const char* text : {"メンバ選択", "メンバ", "クリア", "敬  称", "送  信", "敬　称", "(さん)無し", "(さん)有り",
                           "送　信", " する", "しない"})
    EXPECT_NE(shown.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace chat3
