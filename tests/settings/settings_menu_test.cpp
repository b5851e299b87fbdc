// The settings menu: each item with the setting it changes and what it restarts (the log,
// the line, the mouse), cancelling, the texts and places of its choosers, the speed chooser.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "../incoming/receiving_fixture.h"
#include "app/adapters_settings.h"
#include "keys/key_file.h"
#include "line/takeover.h"
#include "screen/chooser.h"
#include "screen/pointer.h"
#include "app/run_state.h"
#include "files/messages.h"
#include "settings/environment.h"
#include "settings/line_speed.h"
#include "settings/settings_menu.h"
#include "support/screen_rig.h"

namespace chat3 {
namespace {

const std::string DOWN = "\x1f", UP = "\x1e", ENTER = "\r", ESC = "\x1b";
constexpr int UNTOUCHED_RATIO = 1;  // mouse_start sets 4: it tells whether the mouse started

std::string times(const std::string& key, int n) { return repeated(key, n); }

// A run with an owned line, a mouse in use, and the day's log open with time records.
struct SettingsRun : ReceivingFixture {
  SettingsRun() {
    t.machine.start_time.minute = 1;  // no five-minute record falls within a test
    rs.env.time_mode = 1;
    rs.env.use_mouse = 1;
    rs.env.show_commands = 1;
    t.p.mouse.present = true;
    bind_control_key(rs, '[', 13);  // Escape cancels a prompt field, as the shipped keys have it
    Screen screen = screen_of(rs);
    start_line(rs.line, screen);
    mouse_start(screen_of(rs));
    open_log(rs.files.log, rs.disk, screen, false);
    t.p.mouse.ratio = UNTOUCHED_RATIO;
  }
  void menu() {
    SettingsMenuRecords m = settings_menu_of(rs);
    settings_menu_function(m, screen);
  }
  void item(SettingsItem i) {
    SettingsMenuRecords m = settings_menu_of(rs);
    run_settings_item(m, screen, i);
  }
  // The menu with `item` picked, then each step in the item's chooser or prompt, then Escape.
  void through_menu(SettingsItem item, const std::vector<std::string>& steps) {
    std::vector<std::string> all = {times(DOWN, static_cast<int>(item) - 1) + ENTER};
    all.insert(all.end(), steps.begin(), steps.end());
    all.push_back(ESC);
    step_keys(all);
    menu();
  }
  // Two seconds apart: a message box (1000 ms) is gone before the next chooser flushes.
  void step_keys(const std::vector<std::string>& steps) {
    int64_t at = 0;
    for (const std::string& s : steps) t.machine.type(s, at += 2000);
  }
  std::string logs() const {
    std::string all = t.read_host_file("CB.A09");
    if (t.host_file_exists("LOG/CB.A09")) all += t.read_host_file("LOG/CB.A09");
    return all;
  }
  bool mouse_started() const { return t.p.mouse.ratio != UNTOUCHED_RATIO; }
};

// SettingsRun stays free of gtest's Test, so a test can also build runs of its own, as the table
// test does for each case.
struct SettingsMenu : ::testing::Test, SettingsRun {};

// What an item changed, seen from outside.
struct Effect {
  size_t closing_records = 0;  // "<--hh:mm:ss--+" written
  size_t opening_records = 0;  // "+--hh:mm:ss-->" written
  size_t line_closes = 0;
  size_t line_opens = 0;
  bool mouse_started = false;
};

TEST_F(SettingsMenu, EachItemSetsItsFieldAndRestartsWhatItNeeds) {
  using Set = std::function<void(Environment&)>;
  struct Case {
    const char* name;
    SettingsItem item;
    std::vector<std::string> steps;
    Set set;  // what the item is to change in the block; nothing else may change
    Effect effect;
  };
  const std::vector<Case> cases = {
      {"log directory", SettingsItem::log_dir, {"LOG" + ENTER}, [](Environment& e) { e.log_dir.assign("C:\\LOG\\"); },
       {1, 1, 0, 0, false}},
      {"selection file", SettingsItem::selection_file, {"MEMBERS" + ENTER},
       [](Environment& e) { e.selection_file.assign("MEMBERS.SEL"); }, {}},
      {"echo", SettingsItem::echo, {DOWN + ENTER}, [](Environment& e) { e.echo_mode = 1; }, {}},
      {"mouse off", SettingsItem::mouse, {UP + ENTER}, [](Environment& e) { e.use_mouse = 0; }, {}},
      {"mouse on again", SettingsItem::mouse, {ENTER}, [](Environment&) {}, {0, 0, 0, 0, true}},
      {"pattern", SettingsItem::pattern, {DOWN + ENTER},
       [](Environment& e) {
         e.delimiter_index = 3;
         e.current_pattern.assign(sj("～<>"));
       },
       {}},
      {"speed", SettingsItem::line_speed, {times(DOWN, 4) + ENTER}, [](Environment& e) { e.line_speed = 9600; },
       {0, 0, 1, 1, true}},
      {"same speed again", SettingsItem::line_speed, {ENTER}, [](Environment&) {}, {0, 0, 1, 1, true}},
      {"messages only", SettingsItem::log_mode, {UP + ENTER}, [](Environment& e) { e.log_mode = 1; },
       {1, 1, 0, 0, false}},
      {"no log", SettingsItem::log_mode, {times(UP, 2) + ENTER}, [](Environment& e) { e.log_mode = 0; },
       {1, 0, 0, 0, false}},
      {"commands too, again", SettingsItem::log_mode, {ENTER}, [](Environment&) {}, {1, 1, 0, 0, false}},
      {"commands", SettingsItem::commands, {UP + ENTER}, [](Environment& e) { e.show_commands = 0; }, {}},
      {"bell", SettingsItem::bell, {times(UP, 2) + ENTER}, [](Environment& e) { e.bell_mode = 0; }, {}},
      {"mention bell", SettingsItem::bell, {DOWN + ENTER}, [](Environment& e) { e.bell_mode = 3; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRun f;
    f.t.write_host_file("MEMBERS.SEL", "hello\r\n");
    std::filesystem::create_directories(f.t.host("LOG"));
    Environment expected = f.rs.env;
    c.set(expected);
    const std::string log_before = f.logs();
    const size_t closes = f.t.machine.closes, opens = f.t.machine.opens.size();

    f.through_menu(c.item, c.steps);

    EXPECT_EQ(environment_image(f.rs.env), environment_image(expected));
    const std::string added = f.logs().substr(log_before.size());
    EXPECT_EQ(occurrences(added, "--+\r\n"), c.effect.closing_records) << added;
    EXPECT_EQ(occurrences(added, "+--"), c.effect.opening_records) << added;
    EXPECT_EQ(f.rs.files.log.log_open, f.rs.env.log_mode != 0);
    EXPECT_EQ(f.t.machine.closes - closes, c.effect.line_closes);
    EXPECT_EQ(f.t.machine.opens.size() - opens, c.effect.line_opens);
    EXPECT_TRUE(f.rs.line.line_open);
    EXPECT_EQ(f.mouse_started(), c.effect.mouse_started);
    EXPECT_EQ(f.rs.screen.pointer.mouse_in_use, f.rs.env.use_mouse == 1) << "the mouse ends when it is switched off";
    EXPECT_EQ(f.rs.screen.keyboard_mode, KeyboardMode::input_line);
  }
}

TEST_F(SettingsMenu, CancellingAnItemChangesNothing) {
  std::filesystem::create_directories(t.host("LOG"));
  const EnvironmentImage before = environment_image(rs.env);
  const std::string log_before = logs();
  for (int item = 1; item <= 9; ++item) {
    SCOPED_TRACE(item);
    // A prompt starts with the current value: typing before Escape must not count either.
    through_menu(static_cast<SettingsItem>(item), {item <= 2 ? "LOG" + ESC : DOWN + ESC});
  }
  EXPECT_EQ(environment_image(rs.env), before);
  EXPECT_EQ(logs(), log_before);
  EXPECT_EQ(t.machine.closes, 0);
  EXPECT_EQ(t.machine.opens.size(), 1u);
  EXPECT_FALSE(mouse_started());
}

TEST_F(SettingsMenu, MenuComesBackOnTheItemPickedLast) {
  // Echo on, then Enter at once in the menu picks echo again and turns it off.
  step_keys({times(DOWN, 2) + ENTER, DOWN + ENTER, ENTER, UP + ENTER, ESC});
  menu();
  EXPECT_EQ(rs.env.echo_mode, 0);
  // A new menu starts on the first item again: the log directory prompt.
  t.machine.terminal_output.clear();
  step_keys({ENTER, ESC, ESC});
  menu();
  EXPECT_NE(t.machine.terminal_output.find("記録ファイルパス名"), std::string::npos);
}

TEST_F(SettingsMenu, MenuAndItemChoosersAboveTheSettingsLabel) {
  Screen screen = screen_of(rs);
  apply_key_line(rs.keys, screen, sj("F6 36 環境"));
  const auto [row, col] = popup_position(rs.platform, rs.keys.key_table, 36);
  ASSERT_EQ(col, 45);
  struct Case {
    std::optional<SettingsItem> item;  // none: the menu itself
    const char* title;
    std::vector<const char*> items;
  } cases[] = {
      {std::nullopt, "環境変更",
       {"記録パス", "選択ﾌｧｲﾙ", "エ コ ー", "マ ウ ス", "ハンドル", "通信速度", "ログ記録", "コマンド", "受信ベル"}},
      {SettingsItem::echo, "エコー", {"/ECHO ON", "/ECHO OFF"}},
      {SettingsItem::mouse, "マウス", {"使用しない", "使用 する"}},
      {SettingsItem::pattern, "ハンドル区切り選択", {"(,handle)", "[::handle]", "～<handle>"}},
      {SettingsItem::line_speed, "ﾊﾟｿｺﾝ-ﾓﾃﾞﾑ 通信速度(PORT1)", {"親ソフトで設定", "１２００", "２４００", "４８００", "９６００"}},
      {SettingsItem::log_mode, "メッセージ記録", {"記 録 し な い", "メッセージのみ", "コマンドもする"}},
      {SettingsItem::commands, "コマンド", {"表示しない", "表示 する"}},
      {SettingsItem::bell, "受信ベル", {" 鳴らさない", " 鳴  ら  す", "新人は鳴らす", "名指しで鳴らす"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    step_keys({ESC});
    if (c.item) item(*c.item);
    else menu();
    const ChooserState& ch = rs.screen.chooser;
    EXPECT_EQ(ch.title.str(), sj(c.title));
    ASSERT_EQ(ch.item_count, static_cast<int>(c.items.size()));
    for (int i = 0; i < ch.item_count; ++i) EXPECT_EQ(ch.items[i].str(), sj(c.items[i])) << i;
    EXPECT_EQ(ch.top_row, 22 - ch.item_count);
    EXPECT_EQ(ch.left_col, std::min(79 - ch.width, col));
  }
}

// Speeds map to options only on an exact match; the others here, such as 300 or 1201, fall back to
// option 1, which stores 0 and leaves the speed to the calling program.
TEST(SpeedChooser, StartItemForEveryStoredSpeed) {
  struct Case {
    uint16_t speed;
    int option;
  } cases[] = {{0, 1}, {1200, 2}, {2400, 3}, {4800, 4}, {9600, 5}, {300, 1}, {19200, 1}, {1201, 1}, {65535, 1}};
  for (const Case& c : cases) EXPECT_EQ(speed_option(c.speed), c.option) << c.speed;
  const uint16_t stored[] = {0, 1200, 2400, 4800, 9600};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(speed_of_option(k), stored[k - 1]) << k;
  EXPECT_EQ(speed_title(0).str(), sj("ﾊﾟｿｺﾝ-ﾓﾃﾞﾑ 通信速度(PORT1)"));
  EXPECT_EQ(speed_title(1).str(), sj("ﾊﾟｿｺﾝ-ﾓﾃﾞﾑ 通信速度(PORT2)"));
}

TEST_F(SettingsMenu, SpeedChooserOpensOnTheStoredSpeedAndOpensTheLineWithIt) {
  struct Case {
    uint16_t stored;
    uint16_t picked_at_once;  // Enter on the start item
  } cases[] = {{2400, 2400}, {0, 0}, {300, 0}, {19200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    rs.env.line_speed = c.stored;
    step_keys({ENTER});
    item(SettingsItem::line_speed);
    EXPECT_EQ(rs.env.line_speed, c.picked_at_once);
    ASSERT_FALSE(t.machine.opens.empty());
    const LineOpenRequest& open = t.machine.opens.back();
    EXPECT_EQ(open.keep_parameters, c.picked_at_once == 0);
    if (c.picked_at_once != 0) {
      EXPECT_EQ(open.speed, c.picked_at_once);
    }
    EXPECT_TRUE(rs.line.line_open);
  }
}

TEST_F(SettingsMenu, SpeedChangePutsThePointerBackWhereItWas) {
  mouse_move_to(t.p, 9 * 8 + 4, 4 * 8 + 4);  // row 5, column 10
  step_keys({DOWN + ENTER});
  item(SettingsItem::line_speed);
  EXPECT_EQ(rs.env.line_speed, 1200);
  EXPECT_TRUE(mouse_started());
  EXPECT_TRUE(rs.screen.pointer.mouse_in_use);
  const auto [x, y] = mouse_position(t.p);
  EXPECT_EQ(y / 8 + 1, 5);
  EXPECT_EQ(x / 8 + 1, 10);
}

TEST_F(SettingsMenu, NewSelectionFileIsReadEvenWithTheStampOfTheOldOne) {
  t.write_host_file("OLD.SEL", "old line\r\n");
  t.write_host_file("NEW.SEL", "new line\r\n");
  const auto when = std::filesystem::last_write_time(t.host("OLD.SEL"));
  std::filesystem::last_write_time(t.host("NEW.SEL"), when);
  rs.env.selection_file.assign("C:\\OLD.SEL");
  load_selection_file(rs.files, rs.disk, screen);
  ASSERT_EQ(rs.files.selection.count, 1);
  ASSERT_EQ(rs.files.selection.entries[0].str(), "old line");
  // The prompt starts with the old name: cut it back to "C:\" and name the new file.
  step_keys({times("\b", 7) + "NEW" + ENTER});
  item(SettingsItem::selection_file);
  EXPECT_EQ(rs.env.selection_file, "C:\\NEW.SEL");
  ASSERT_EQ(rs.files.selection.count, 1);
  EXPECT_EQ(rs.files.selection.entries[0].str(), "new line");
}

TEST_F(SettingsMenu, BytesReceivedBeforeTheRestartAreStillThereAfterIt) {
  t.machine.receive("[::Ann]said while the chooser was up\r\n", 1000);
  step_keys({DOWN + ENTER});
  item(SettingsItem::line_speed);
  ASSERT_EQ(t.machine.closes, 1);
  std::string after;
  while (byte_ready(t.p)) after += static_cast<char>(recv_byte(t.p));
  EXPECT_EQ(after, "[::Ann]said while the chooser was up\r\n");
}

// The speed item alone on the screen rig: the settings, the line and the records the menu
// holds, with no run behind them (the pattern item is never picked here).
struct SpeedRig : ScreenRig {
  LineState line;
  FilesState files;
  DiskState disk;
  std::array<uint8_t, KEY_SLOTS + 1> key_table{};
  SpeedRig() : ScreenRig(false) {}
  void speed_item() {
    SettingsMenuRecords m{env, files, disk, line, key_table, nullptr, nullptr};
    run_settings_item(m, screen, SettingsItem::line_speed);
  }
};

TEST(SettingsMenuLine, HandedOverLineIsNeverTouched) {
  SpeedRig h;
  h.machine.inherited = true;
  h.start();
  h.line.owns_line = runtime_user_count(h.p) == 1;
  ASSERT_FALSE(h.line.owns_line);
  start_line(h.line, h.screen);
  h.machine.type(repeated(DOWN, 4) + ENTER, 2000);
  h.speed_item();
  EXPECT_EQ(h.env.line_speed, 9600);
  EXPECT_TRUE(h.machine.opens.empty());
  EXPECT_EQ(h.machine.closes, 0);
  EXPECT_TRUE(h.line.line_open);
  EXPECT_FALSE(h.line.offline);
}

// A connection to a service has no speed: closing it for a new one would end the session.
TEST(SettingsMenuLine, AConnectionToAServiceIsKeptAcrossASpeedChange) {
  for (const char* port : {"tcp:127.0.0.1:2323", "telnet:127.0.0.1:2323"}) {
    SCOPED_TRACE(port);
    SpeedRig h;
    h.machine.env["CHAT_PORT1"] = port;
    h.start();
      h.line.owns_line = runtime_user_count(h.p) == 1;
    start_line(h.line, h.screen);
    ASSERT_TRUE(h.p.line.open);
    ASSERT_EQ(h.machine.connects.size(), 1u);
    h.machine.type(repeated(DOWN, 4) + ENTER, 2000);
    h.speed_item();
    EXPECT_EQ(h.env.line_speed, 9600);
    EXPECT_EQ(h.machine.connects.size(), 1u);
    EXPECT_EQ(h.machine.closes, 0);
    EXPECT_TRUE(h.p.line.open);
    EXPECT_FALSE(h.line.offline);
    send_line(h.p, "still here");
    EXPECT_NE(h.machine.line_output.find("still here\r"), std::string::npos);
    // One that went away is made again.
    h.machine.line_dies_at_ms = h.machine.now;
    pump_line(h.p);
    ASSERT_TRUE(line_dead(h.p));
    h.machine.line_dies_at_ms = -1;
    h.machine.type(ENTER, 2000);
    h.speed_item();
    EXPECT_EQ(h.machine.connects.size(), 2u);
    EXPECT_EQ(h.machine.closes, 1);
    EXPECT_TRUE(h.p.line.open);
    EXPECT_FALSE(line_dead(h.p));
  }
}

// A connection that went away is made again by a pick of the speed item, whatever the pick,
// also after a try the service refused; one that is up is kept.
TEST(SettingsMenuLine, APickMakesAConnectionThatWentAwayAgain) {
  const std::string PARENT = repeated(UP, 4) + ENTER, SPEED_9600 = repeated(DOWN, 4) + ENTER;
  struct Pick {
    std::string keys;
    bool refused;      // the service is not back yet
    bool new_connect;  // the pick makes a connection
  };
  struct Case {
    const char* name;
    std::vector<Pick> picks;
  } cases[] = {
      {"9600 at once", {{ENTER, false, true}}},
      {"parent's speed, then 9600", {{PARENT, false, true}, {SPEED_9600, false, false}}},
      {"refused, then again", {{ENTER, true, true}, {ENTER, false, true}}},
      {"parent's speed refused, then 9600", {{PARENT, true, true}, {SPEED_9600, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeedRig h;
    h.machine.env["CHAT_PORT1"] = "telnet:127.0.0.1:2323";
    h.env.line_speed = 9600;
    h.start();
    h.line.owns_line = runtime_user_count(h.p) == 1;
    start_line(h.line, h.screen);
    ASSERT_TRUE(h.p.line.open);
    h.machine.line_dies_at_ms = h.machine.now;
    pump_line(h.p);
    ASSERT_TRUE(line_dead(h.p));
    h.machine.line_dies_at_ms = -1;
    for (size_t i = 0; i < c.picks.size(); ++i) {
      const Pick& pick = c.picks[i];
      const size_t connects = h.machine.connects.size();
      h.machine.connect_outcome = pick.refused ? LineConnect::refused : LineConnect::connected;
      h.machine.type(pick.keys, 2000);
      h.speed_item();
      EXPECT_EQ(h.machine.connects.size(), connects + (pick.new_connect ? 1 : 0)) << "pick " << i;
      EXPECT_EQ(h.line.offline, pick.refused) << "pick " << i;
      h.machine.now += 5000;  // the message boxes are gone
    }
    EXPECT_TRUE(h.p.line.open);
    EXPECT_FALSE(line_dead(h.p));
    send_line(h.p, "back");
    EXPECT_NE(h.machine.line_output.find("back\r"), std::string::npos);
  }
}

TEST_F(SettingsMenu, LineThatDoesNotOpenAgainLeavesTheRunOffline) {
  t.machine.open_result = LineOpenResult::cannot_open;
  step_keys({times(DOWN, 3) + ENTER});
  item(SettingsItem::line_speed);
  EXPECT_EQ(rs.env.line_speed, 4800);
  EXPECT_TRUE(rs.line.offline);
  EXPECT_NE(t.machine.terminal_output.find("通信ポート１がオープンできません"), std::string::npos);
  EXPECT_EQ(row_text(22), "") << "the notice is gone";
}

TEST_F(SettingsMenu, MessagesOnlyClosesAndReopensTheLogOfferingTheBackscroll) {
  rs.env.log_mode = 2;
  line("[::Ann]before the change");
  flush_log_if_idle(rs.files.log, screen);
  const std::string log_before = logs();
  step_keys({UP + ENTER, ENTER});  // "メッセージのみ", then CR to the backlog question
  item(SettingsItem::log_mode);
  EXPECT_EQ(rs.env.log_mode, 1);
  ASSERT_TRUE(rs.files.log.log_open);
  flush_log_if_idle(rs.files.log, screen);
  const std::string added = std::regex_replace(logs().substr(log_before.size()),
                                               std::regex("\\d\\d:\\d\\d:\\d\\d"), "hh:mm:ss");
  EXPECT_EQ(added, "<--hh:mm:ss--+\r\n+--back log-->\r\n[::Ann]before the change\r\n+--hh:mm:ss-->\r\n");
}

}  // namespace
}  // namespace chat3
