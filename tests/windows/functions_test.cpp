// The window functions: the layouts and their label marks, the views giving way, the
// two-button switch, the automatic registration, move to the top and the window menu.
#include <gtest/gtest.h>

#include <vector>

#include "../incoming/receiving_fixture.h"
#include "app/adapters_windows.h"
#include "keys/key_file.h"
#include "screen/labels.h"
#include "screen/views.h"
#include "app/run_state.h"
#include "windows/layout.h"
#include "windows/window_functions.h"

namespace chat3 {
namespace {

using Function = void (*)(RunState&);

struct WindowFunctions : ::testing::Test, ReceivingFixture {
  Screen s = screen_of(rs);
  WindowFunctions() {
    // PF1 to PF6 carry 37 to 42, so that their labels show the marks.
    reset_labels(screen_of(rs));
    Screen screen = screen_of(rs);
    for (int f = 37; f <= 42; ++f) apply_key_line(rs.keys, screen, "F" + std::to_string(f - 36) + " " + std::to_string(f) + " L" + std::to_string(f));
    draw_label_row(screen_of(rs));
    mark_layout_label(s, rs.keys.key_table, SINGLE_AREA_FUNCTION);
  }
  bool marked(int label) const { return (rs.screen.labels.marks[label] & LABEL_MARKED) != 0; }
  // PF1 to PF5 (functions 37 to 41) that are marked.
  std::vector<int> marked_layout_labels() const {
    std::vector<int> out;
    for (int l = 1; l <= 5; ++l)
      if (marked(l)) out.push_back(l);
    return out;
  }
  void fill_row(int r, char c) {
    at(t.p, r, 1);
    put_text(t.p, std::string(80, c));
  }
  std::vector<std::string> handles() const {
    std::vector<std::string> out;
    for (int e = 1; e <= 20; ++e) {
      const auto h = window_entry(rs.windows, e).handle.view();
      if (!h.empty()) out.push_back(without_trailing_blanks(std::string(h)));
    }
    return out;
  }
  void register_entries(std::initializer_list<const char*> names) {
    int e = 1;
    for (const char* n : names) {
      window_entry(rs.windows, e).handle.assign(handle_field(n));
      add_history(window_entry(rs.windows, e), std::string("said by ") + n);
      ++e;
    }
  }
  // The window menu: the cursor down to item n, Enter, then the keys of the item, then Escape
  // to leave the menu.
  void window_menu(int n, std::initializer_list<std::string> then, int64_t gap_ms = 700) {
    std::vector<std::string> seq(static_cast<size_t>(n - 1), "\x1f");
    seq.push_back("\r");
    seq.insert(seq.end(), then.begin(), then.end());
    seq.push_back("\x1b");
    int64_t at = gap_ms;
    for (const auto& k : seq) {
      t.machine.type(k, at);
      at += gap_ms;
    }
    window_menu_function(rs);
  }
  std::string shown() const { return t.machine.terminal_output; }
};

TEST_F(WindowFunctions, ALayoutShowsTheTextItKeptAndChoosingItAgainDoesNothing) {
  three_windows_function(rs);
  line("[::Ann]a1");
  line("[::Bob]b1");
  line("[::Cid]c1");
  EXPECT_EQ(row_text(16), "●[::Cid]c1") << "no window for Cid in three";

  five_windows_function(rs);
  EXPECT_EQ(window_count(rs.windows), 5);
  EXPECT_EQ(row_text(1), " Ann");
  EXPECT_EQ(row_text(2), "　a1");
  EXPECT_EQ(row_text(9), " Cid");
  EXPECT_EQ(row_text(10), "　c1") << "Cid's earlier line in its own window, without the handle";
  EXPECT_EQ(row_text(17), " その他大勢");
  EXPECT_EQ(row_text(18), "") << "the five-window layout's others had no line";
  EXPECT_EQ(marked_layout_labels(), std::vector<int>{3});

  fill_row(2, 'x');
  five_windows_function(rs);
  EXPECT_EQ(row_text(2), std::string(80, 'x')) << "the same layout again is not redrawn";

  three_windows_function(rs);
  EXPECT_EQ(row_text(16), "　[::Cid]c1");
  EXPECT_EQ(rs.windows.last_multi_count, 3);
  EXPECT_EQ(rs.windows.layout_to_restore, 3);
}

TEST_F(WindowFunctions, OneLabelOfTheLayoutsIsMarkedAndTheAutomaticRegistrationHasItsOwn) {
  struct Step {
    Function run;
    int label;
  } steps[] = {{five_windows_function, 3}, {seven_windows_function, 2}, {two_windows_function, 5},
               {single_area_function, 1}, {three_windows_function, 4}, {single_area_function, 1}};
  EXPECT_EQ(marked_layout_labels(), std::vector<int>{1});
  for (const Step& s : steps) {
    s.run(rs);
    EXPECT_EQ(marked_layout_labels(), std::vector<int>{s.label});
  }
  EXPECT_TRUE(is_single_area(rs.windows));
  EXPECT_EQ(rs.windows.layout_to_restore, 1);

  rs.env.auto_assign = 1;
  auto_assign_function(rs);
  EXPECT_EQ(rs.env.auto_assign, 0);
  EXPECT_FALSE(marked(6));
  auto_assign_function(rs);
  EXPECT_EQ(rs.env.auto_assign, 1);
  EXPECT_TRUE(marked(6));
}

TEST_F(WindowFunctions, AViewGivesWayAndTheLayoutComesBackWhenItCloses) {
  line("[::Ann]a1");
  five_windows_function(rs);
  view_back_function(screen_of(rs));  // opens the backscroll view
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  EXPECT_TRUE(is_single_area(rs.windows));
  EXPECT_EQ(marked_layout_labels(), std::vector<int>{1});
  EXPECT_EQ(row_text(21), "[::Ann]a1") << "the live rows below the view hold the stored lines";

  view_close_function(screen_of(rs));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(window_count(rs.windows), 5);
  EXPECT_EQ(row_text(1), " Ann");
  EXPECT_EQ(row_text(2), "　a1");
  EXPECT_EQ(marked_layout_labels(), std::vector<int>{3});

  // After the single display area was chosen, a view closes onto it.
  single_area_function(rs);
  view_back_function(screen_of(rs));
  view_close_function(screen_of(rs));
  EXPECT_TRUE(is_single_area(rs.windows));
  EXPECT_EQ(row_text(21), "[::Ann]a1");
}

TEST_F(WindowFunctions, ChoosingALayoutAbandonsAnOpenView) {
  t.write_host_file("NOTE.TXT", "text\r\n");
  struct Case {
    const char* name;
    Function run;
    int count;
  } cases[] = {{"seven windows", seven_windows_function, 7}, {"the single display area", single_area_function, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int h = open_file(t.p, "C:\\NOTE.TXT", OpenMode::read);
    ASSERT_GE(h, 0);
    rs.commands.view_file = h;
    rs.commands.reopen_chooser = true;
    rs.screen.view_mode = ViewMode::file_view;
    c.run(rs);
    EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
    EXPECT_EQ(window_count(rs.windows), c.count);
    EXPECT_EQ(rs.commands.view_file, -1);
    EXPECT_FALSE(rs.commands.reopen_chooser);
    EXPECT_LT(t.p.files.open[h].fd, 0) << "the file is closed";
  }
  EXPECT_EQ(rs.windows.layout_to_restore, 1);
}

TEST_F(WindowFunctions, BothButtonsAlternateOnceALayoutWasChosen) {
  toggle_layout(rs);
  EXPECT_TRUE(is_single_area(rs.windows)) << "no layout chosen yet";
  five_windows_function(rs);
  single_area_function(rs);
  for (int count : {5, 1, 5}) {
    toggle_layout(rs);
    EXPECT_EQ(window_count(rs.windows), count);
  }
  view_back_function(screen_of(rs));
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  toggle_layout(rs);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::backscroll) << "nothing while a view is open";
  EXPECT_TRUE(is_single_area(rs.windows));
}

TEST_F(WindowFunctions, MoveToTheTopPutsTheChosenFirstAndTheOthersAfterIt) {
  register_entries({"A", "B", "C", "D"});
  five_windows_function(rs);
  keys({"\x1f", "\x1f", "\x1f", "\r"});
  move_to_top_function(rs);
  EXPECT_EQ(handles(), (std::vector<std::string>{"D", "A", "B", "C"}));
  EXPECT_EQ(window_entry(rs.windows, 1).history.newest().str(), "said by D") << "the history goes with the handle";
  EXPECT_EQ(window_entry(rs.windows, 4).history.newest().str(), "said by C");
  EXPECT_EQ(row_text(1), " D");
  EXPECT_EQ(row_text(2), "　said by D");
  EXPECT_NE(shown().find("先頭ウインド"), std::string::npos);

  keys({"\r"});  // the first stays where it is
  move_to_top_function(rs);
  keys({"\x1b"});
  move_to_top_function(rs);
  EXPECT_EQ(handles(), (std::vector<std::string>{"D", "A", "B", "C"}));
}

TEST_F(WindowFunctions, DeleteMovesTheLaterEntriesUp) {
  register_entries({"A", "B", "C"});
  window_entry(rs.windows, 20).handle.assign(handle_field("T"));
  three_windows_function(rs);
  window_menu(2, {"\x1f", "\r"});
  EXPECT_EQ(handles(), (std::vector<std::string>{"A", "C", "T"}));
  EXPECT_EQ(window_entry(rs.windows, 2).history.newest().str(), "said by C");
  EXPECT_EQ(handle_field("T"), window_entry(rs.windows, 19).handle.str());
  EXPECT_TRUE(window_entry(rs.windows, 20).handle.empty());
  EXPECT_TRUE(window_entry(rs.windows, 20).history.newest().empty());
  EXPECT_EQ(row_text(8), " C");
  EXPECT_NE(shown().find("削除"), std::string::npos);

  clear_member_entries(rs.windows);
  const int before = bells();
  window_menu(2, {});
  EXPECT_EQ(bells() - before, 1) << "nobody to delete";
}

TEST_F(WindowFunctions, RegisterPicksAMemberWhateverTheAutomaticSetting) {
  rs.env.auto_assign = 0;
  int before = bells();
  window_menu(1, {});
  EXPECT_EQ(bells() - before, 1) << "an empty member list rings";
  EXPECT_EQ(rs.env.auto_assign, 0);

  three_windows_function(rs);
  add_member(rs.members, s, handle_field("Taro"));
  add_member(rs.members, s, handle_field("Hana"));
  window_menu(1, {"\x1f", "\r"});
  EXPECT_EQ(handles(), std::vector<std::string>{"Hana"});
  EXPECT_EQ(row_text(1), " Hana") << "its title at once";
  EXPECT_EQ(rs.env.auto_assign, 0);
  window_menu(1, {"\x1f", "\r"});
  EXPECT_EQ(handles(), std::vector<std::string>{"Hana"}) << "a registered member keeps its entry";
}

TEST_F(WindowFunctions, RegisterWithAllTwentyTakenSaysSoThenRegistered) {
  for (int e = 1; e <= 20; ++e) window_entry(rs.windows, e).handle.assign(handle_field("m" + std::to_string(e)));
  add_member(rs.members, s, handle_field("Taro"));
  const int before = bells();
  window_menu(1, {"\r"}, 2000);  // the message box holds a second, the notice half of one
  EXPECT_EQ(bells() - before, 1);
  for (int e = 1; e <= 20; ++e) EXPECT_EQ(window_entry(rs.windows, e).handle.str(), handle_field("m" + std::to_string(e)));
  const size_t full = shown().find("登録数限界です");
  ASSERT_NE(full, std::string::npos);
  EXPECT_NE(shown().find("　登録　", full), std::string::npos) << "the notice follows the message";
}

TEST_F(WindowFunctions, ClearAllKeepsTheOthersAndClearTheOthersKeepsTheMembers) {
  three_windows_function(rs);
  line("[::Ann]a1");
  line("[::Bob]b1");
  line("[::Cid]c1");
  window_menu(3, {"\r"});  // "クリアしない"
  EXPECT_EQ(handles(), (std::vector<std::string>{"Ann", "Bob", "Cid"}));

  window_menu(3, {"\x1f", "\r"});
  EXPECT_EQ(handles(), std::vector<std::string>{});
  EXPECT_EQ(row_text(1), "");
  EXPECT_EQ(row_text(2), "");
  EXPECT_EQ(row_text(16), "　[::Cid]c1") << "the window for everybody else keeps its text";

  line("[::Dan]d1");
  window_menu(4, {"\x1f", "\r"});
  EXPECT_EQ(handles(), std::vector<std::string>{"Dan"});
  EXPECT_EQ(row_text(2), "　d1");
  EXPECT_EQ(row_text(16), "");
  EXPECT_TRUE(window_entry(rs.windows, 24).history.newest().empty());
  for (const char* text : {"ウインド", " メンバ登録", " メンバ削除", " 全部クリア", "その他クリア", "全ウインド",
                           "その他ウインド", "クリアしない", "クリア する"})
    EXPECT_NE(shown().find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace chat3
