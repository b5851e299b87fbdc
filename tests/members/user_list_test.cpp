// The user list: the words of a list line, the capture states as received lines arrive,
// the user-list command (function 31) and the choice of a member by ID (function 32).
#include <gtest/gtest.h>

#include "../incoming/receiving_fixture.h"
#include "input/input_line.h"
#include "app/adapters_input.h"
#include "line/takeover.h"
#include "app/run_state.h"
#include "members/user_list.h"

namespace chat3 {
namespace {

TEST(MemberId, EightOneByteCharactersEndingInFiveDigits) {
  struct Case {
    std::string word;
    bool id;
  } cases[] = {
      {"NIF01111", true},   {"ABC12345", true},  {"12345678", true},      {sj("ｱｲｳ01234"), true},
      {"NIF0111", false},   {"NIFABCDE", false}, {"NIF011111", false},    {"NIF0111A", false},
      {sj("Ｎ01111"), false}, {"", false},        {"NI F01111", false},
      // One-byte codes the input line drops: the ID could never be typed as listed.
      {"\x7f" "AB12345", false}, {"\x80" "AB12345", false}, {"\xa0" "AB12345", false},
      {"\xfd\xfe\xff" "12345", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_member_id(c.word), c.id) << c.word;
}

TEST(NthWord, WordsBetweenSeparators) {
  const std::string line = sj("  1,01　NIF01111 、 ケン君 ");
  size_t after = 0;
  EXPECT_EQ(nth_word(line, 1), "1");
  EXPECT_EQ(nth_word(line, 2), "01");
  EXPECT_EQ(nth_word(line, 3, &after), "NIF01111");
  EXPECT_EQ(line.substr(after), sj(" 、 ケン君 "));
  EXPECT_EQ(nth_word(line, 4), sj("ケン君"));
  EXPECT_EQ(nth_word(line, 5, &after), "");
  EXPECT_EQ(after, line.size());
}

struct UserList : ::testing::Test, ReceivingFixture {
  Screen s = screen_of(rs);
  const MemberList& list() const { return rs.members.list; }
  std::string id_of(int entry) const { return std::string(list().entries[entry - 1].id.data(), MEMBER_ID_BYTES); }
  std::string handle_of(int entry) const { return list().entries[entry - 1].handle.str(); }
  UserListState state() const { return rs.members.user_list_state; }
  bool showed(const std::string& utf8) const { return t.machine.terminal_output.find(utf8) != std::string::npos; }
};

TEST_F(UserList, LinesAreLeftAloneWhileNoListIsExpected) {
  line("[::Taro]hello");
  line("No. CH ID       HANDLE");
  line("  1 01 NIF01111 Ken");
  EXPECT_EQ(list().member_count, 3) << "only the speaker joined";
  EXPECT_EQ(state(), UserListState::idle);
}

TEST_F(UserList, TheNoUserLineEndsTheWaitWithoutTouchingTheMemberList) {
  line("[::Taro]hello");
  expect_user_list(rs.members);
  line("some other line");
  EXPECT_EQ(state(), UserListState::awaiting_header);
  line("◆該当するユーザーはいません◆");
  EXPECT_EQ(state(), UserListState::idle);
  EXPECT_EQ(list().member_count, 3);
  EXPECT_EQ(handle_of(3), handle_field("Taro"));
}

TEST_F(UserList, TheHeaderStartsANewListAndIdLinesJoinItUntilOneIsNoListLine) {
  line("[::Taro]hello");
  expect_user_list(rs.members);
  line("ユーザー一覧");
  line("No. CH ID       HANDLE");
  EXPECT_EQ(state(), UserListState::collecting);
  EXPECT_EQ(list().member_count, 2) << "the list begins afresh";
  const int bells_before = bells();
  line("  1 01 NIF01111 ケン君");
  line("  2 01 ABC12345 Taro");
  line("  3 02 KTA20002 　,ﾐﾕｷ 、");  // separators at both ends of the handle go
  line("  4 01 HON33333 ひろし 様");    // but not inside it
  EXPECT_EQ(bells(), bells_before) << "no bell for listed members";
  line("  5 01 NIF0111 Short");
  EXPECT_EQ(state(), UserListState::idle);
  line("  6 01 NIF05555 After");

  ASSERT_EQ(list().member_count, 6);
  const std::pair<const char*, const char*> expected[] = {
      {"NIF01111", "ケン君"}, {"ABC12345", "Taro"}, {"KTA20002", "ﾐﾕｷ"}, {"HON33333", "ひろし 様"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(id_of(i + 3), expected[i].first);
    EXPECT_EQ(handle_of(i + 3), handle_field(sj(expected[i].second)));
  }
  EXPECT_EQ(id_of(1), std::string(8, '\0')) << "the addressing words have no ID online";
}

TEST_F(UserList, AThirdWordWithoutNumberEndsTheList) {
  expect_user_list(rs.members);
  line("No. CH ID       HANDLE");
  line("  1 01 NIFABCDE Letters");
  EXPECT_EQ(state(), UserListState::idle);
  EXPECT_EQ(list().member_count, 2);
}

// A handle longer than the field keeps its first 20 bytes, cut between characters, and
// nothing of the member the entry held before the list began.
TEST_F(UserList, ALongHandleKeepsItsFirstTwentyBytes) {
  for (const char* h : {"Earlier_Member_Handl", "Second"}) add_member(rs.members, s, handle_field(h));
  expect_user_list(rs.members);
  line("No. CH ID       HANDLE");
  line("  1 02 LNG00042 SuperLongHandle_Over20Bytes");
  line("  2 02 LNG00043 aあいうえおかきくけこ");  // 21 bytes: the last character does not fit
  ASSERT_EQ(list().member_count, 4);
  EXPECT_EQ(handle_of(3), "SuperLongHandle_Over");
  EXPECT_EQ(handle_of(4), sj("aあいうえおかきくけ") + " ");
}

TEST_F(UserList, TheListStopsAtSixtyEntries) {
  expect_user_list(rs.members);
  line("No. CH ID       HANDLE");
  for (int i = 1; i <= 70; ++i) {
    char text[64];
    snprintf(text, sizeof text, "%3d 01 ABC%05d member%d", i, i, i);
    line(text);
  }
  EXPECT_EQ(list().member_count, 60);
  EXPECT_EQ(id_of(60), "ABC00058");
  EXPECT_EQ(state(), UserListState::idle);
}

TEST_F(UserList, WithoutIdsFunction32SaysSoAndOpensNothing) {
  line("[::Taro]hello");  // a speaker has no ID
  keys({"\r"});
  id_select_function(rs.members, s, rs.keys.key_table, rs.line.offline);
  EXPECT_TRUE(showed("ＩＤが登録されていません"));
  EXPECT_FALSE(showed("ＩＤ選択"));
  EXPECT_EQ(t.p.keyboard.typeahead, "");
}

TEST_F(UserList, OfflineTheIdChooserListsTheAddressingEntriesWithTheCursorOnTheFirst) {
  rs.line.offline = true;
  reset_member_list(rs.members, rs.line.offline);
  struct Case {
    std::vector<std::string> keys;
    std::string typed;
  } cases[] = {
      {{"\r", "\r"}, "/SEND NIF01111 "},
      {{"\x1f", "\r", "\x1f", "\r"}, "/PROF NIF02222 "},
      {{"\x1f", "\x1f", "\r", "\r"}, "NIF02222 "},  // IDのみ; the cursor on the item chosen last
      {{"\r", "\x1b"}, ""},                        // the ID chooser cancelled
      {{"\x1b"}, ""},                              // the option chooser cancelled
  };
  for (const Case& c : cases) {
    t.p.keyboard.typeahead.clear();
    int64_t at = 0;
    for (const auto& k : c.keys) t.machine.type(k, at += 700);
    id_select_function(rs.members, s, rs.keys.key_table, rs.line.offline);
    EXPECT_EQ(t.p.keyboard.typeahead, c.typed) << c.typed;
  }
  EXPECT_EQ(rs.members.last_id_choice, 2);
  for (const char* text : {"ＩＤ選択", "NIF01111 皆さん", "NIF02222 ＡＬＬ", "/SEND", "/PROF", "IDのみ"})
    EXPECT_TRUE(showed(text)) << text;
}

TEST_F(UserList, OnlineTheIdChooserListsMembersWithIdsAndStartsOnNoItem) {
  expect_user_list(rs.members);
  line("No. CH ID       HANDLE");
  line("  1 01 NIF01111 Ken");
  line("  2 01 ABC12345 Taro");
  line("以上 2 名");
  line("[::Hana]hello");  // joins the list without an ID: not in the ID chooser
  ASSERT_EQ(list().member_count, 5);
  rs.members.last_id_choice = 0;  // as at start-up, before any "/U"
  present(t.p);
  t.machine.terminal_output.clear();
  const int bells_before = bells();
  keys({"\r", "\r", "\x1f", "\x1f", "\r"});  // /SEND; Enter on no item; down twice: Taro
  id_select_function(rs.members, s, rs.keys.key_table, rs.line.offline);
  EXPECT_EQ(bells(), bells_before + 1) << "Enter with no item under the cursor";
  EXPECT_EQ(t.p.keyboard.typeahead, "/SEND ABC12345 ");
  EXPECT_EQ(rs.members.last_id_choice, 2);
  EXPECT_FALSE(showed("Hana"));
}

// Whatever the list brings, the ID the chooser types into the input line is the ID it listed.
TEST_F(UserList, TheIdTypedIntoTheInputLineIsTheIdListed) {
  expect_user_list(rs.members);
  line("No. CH ID       HANDLE");
  line("  1 01 ｱｲｳ01234 Kana");
  line("  2 01 ABC12345 Taro");
  feed("  3 01 \xfd\xfe\xff" "12345 Odd");  // the input line cannot carry those bytes
  receive_byte(rs.incoming, 10);
  line("  4 01 NIF04444 After");
  EXPECT_EQ(state(), UserListState::idle);
  std::vector<std::string> listed;
  for (int i = 1; i <= list().member_count; ++i)
    if (id_of(i) != std::string(MEMBER_ID_BYTES, '\0')) listed.push_back(id_of(i));
  EXPECT_EQ(listed, (std::vector<std::string>{sj("ｱｲｳ01234"), "ABC12345"}));
  for (size_t n = 0; n < listed.size(); ++n) {
    SCOPED_TRACE(n);
    rs.members.last_id_choice = 1;
    t.p.keyboard.typeahead.clear();
    int64_t at = 0;
    t.machine.type("\r", at += 700);  // /SEND
    for (size_t k = 0; k < n; ++k) t.machine.type("\x1f", at += 700);
    t.machine.type("\r", at += 700);
    id_select_function(rs.members, s, rs.keys.key_table, rs.line.offline);
    t.machine.type("\r", 700);  // the line, as the input line holds it, is ended
    EXPECT_EQ(std::string(edit_input_line(screen).view()), "/SEND " + listed[n] + " ");
  }
}

// Function 31 on a line the program opened; the service echoes nothing.
struct UserListCommandTest : ::testing::Test, ReceivingFixture {
  UserListCommandTest() {
    rs.env.line_speed = 9600;
    rs.env.echo_mode = 1;
    bind_control_key(rs, '[', 13);  // Escape cancels in the prompt box
    Screen screen = screen_of(rs);
    start_line(rs.line, screen);
  }
};

TEST_F(UserListCommandTest, EachChoiceSendsItsCommandAndAwaitsTheList) {
  struct Case {
    std::vector<std::string> keys;
    std::string sent;
  } cases[] = {
      {{"\r"}, "/U\r"},
      {{"\x1f", "\r"}, "/U 1\r"},
      {{"\x1f", "\x1f", "\r"}, "/U 2\r"},
      {{"\x1e", "\r", "x", "y", "z", "w", "\r"}, "/U xyz\r"},  // the prompt box holds 6 bytes
      // Escape empties the prompt, a second one cancels it: an empty line goes out.
      {{"\x1e", "\r", "\x1b", "\x1b"}, "\r"},
  };
  ASSERT_FALSE(rs.line.offline);
  const std::string rows_before = t.row(21) + t.row(22) + t.row(23);
  for (const Case& c : cases) {
    t.machine.line_output.clear();
    rs.members.user_list_state = UserListState::idle;
    rs.members.last_id_choice = 5;
    int64_t at = 0;
    for (const auto& k : c.keys) t.machine.type(k, at += 700);
    SCOPED_TRACE(c.sent);
    user_list_function(rs);
    EXPECT_EQ(t.machine.line_output, c.sent) << c.sent;
    EXPECT_EQ(rs.members.user_list_state, UserListState::awaiting_header);
    EXPECT_EQ(rs.members.last_id_choice, 1);
    EXPECT_EQ(t.row(21) + t.row(22) + t.row(23), rows_before) << "the rows under the pop-ups come back";
  }

  // Cancelled: nothing goes out and no list is awaited.
  t.machine.line_output.clear();
  rs.members.user_list_state = UserListState::idle;
  keys({"\x1b"});
  user_list_function(rs);
  EXPECT_EQ(t.machine.line_output, "");
  EXPECT_EQ(rs.members.user_list_state, UserListState::idle);
}

// The typed command's box stands on the input line at any height: at 27 rows on rows 23 to 25.
TEST_F(UserListCommandTest, OnATallerScreenTheTypedCommandBoxStandsOnTheInputLine) {
  set_screen_rows(t.p, 27);
  std::vector<std::vector<std::string>> shown;  // the rows as each key arrives
  t.machine.on_key_bytes = [&] {
    std::vector<std::string> rows(28);
    for (int r = 1; r <= 27; ++r) rows[static_cast<size_t>(r)] = t.row(r);
    shown.push_back(rows);
  };
  keys({"\x1e", "\r", "x", "\r"});
  user_list_function(rs);
  EXPECT_EQ(t.machine.line_output, "/U x\r");
  ASSERT_EQ(shown.size(), 4u);
  const std::vector<std::string>& typing = shown[3];  // the box open, "x" typed
  EXPECT_NE(typing[24].find("/U x"), std::string::npos) << typing[24];
  EXPECT_NE(typing[23].find("入力"), std::string::npos) << "the title row above it: " << typing[23];
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(typing[static_cast<size_t>(r)].find("/U"), std::string::npos) << r;
}

}  // namespace
}  // namespace chat3
