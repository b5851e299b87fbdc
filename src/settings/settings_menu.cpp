#include "settings/settings_menu.h"

#include <string_view>

#include "base/sjis_literal.h"
#include "files/log.h"
#include "files/messages.h"
#include "files/prompts.h"
#include "screen/chooser.h"
#include "screen/pointer.h"
#include "settings/line_speed.h"
#include "settings/restarts.h"

namespace chat3 {
namespace {

constexpr int SETTINGS_FUNCTION = 36;

constexpr std::string_view MENU_TITLE = "環境変更"_sjis;
constexpr std::string_view MENU_OPTIONS =
    "記録パス 選択ﾌｧｲﾙ エ_コ_ー マ_ウ_ス ハンドル 通信速度 ログ記録 コマンド 受信ベル"_sjis;
constexpr int MENU_ITEMS = 9;

constexpr std::string_view LOG_DIR_TITLE = "記録ファイルパス名"_sjis;
constexpr std::string_view SELECTION_TITLE = "選択ファイル名"_sjis;
constexpr std::string_view SELECTION_EXTENSION = ".SEL";

// A setting picked from an option chooser: option k stores k - 1.
struct OptionSetting {
  std::string_view title;
  std::string_view options;
  uint16_t Environment::*field;
};

constexpr OptionSetting ECHO_SETTING = {
    "エコー"_sjis, "/ECHO_ON /ECHO_OFF",
    &Environment::echo_mode};
constexpr OptionSetting MOUSE_SETTING = {
    "マウス"_sjis, "使用しない 使用_する"_sjis,
    &Environment::use_mouse};
constexpr OptionSetting LOG_MODE_SETTING = {
    "メッセージ記録"_sjis,
    "記_録_し_な_い メッセージのみ コマンドもする"_sjis,
    &Environment::log_mode};
constexpr OptionSetting COMMANDS_SETTING = {
    "コマンド"_sjis, "表示しない 表示_する"_sjis,
    &Environment::show_commands};
constexpr OptionSetting BELL_SETTING = {
    "受信ベル"_sjis,
    "_鳴らさない _鳴__ら__す 新人は鳴らす 名指しで鳴らす"_sjis,
    &Environment::bell_mode};

// The chooser opens on the stored value; true when an option was picked and stored.
bool choose_setting(Environment& env, Screen& screen, const OptionSetting& s, int row, int col) {
  const int k = choose_option(screen, s.options, s.title, row, col, env.*s.field + 1);
  if (k == 0) return false;
  env.*s.field = static_cast<uint16_t>(k - 1);
  return true;
}

// The log moves with its directory: the closing record goes to the file in the old one.
void change_log_dir(SettingsMenuRecords& m, Screen& screen) {
  const PathAnswer a = path_prompt(m.disk, screen, LOG_DIR_TITLE, m.env.log_dir.view());
  if (!a.accepted) return;
  close_log(m.files.log, m.disk, screen);
  m.env.log_dir.assign(a.path.view());
  open_log(m.files.log, m.disk, screen, false);
}

void change_selection_file(SettingsMenuRecords& m, Screen& screen) {
  const PathAnswer a = file_prompt(m.disk, screen, SELECTION_TITLE, m.env.selection_file.view(), SELECTION_EXTENSION);
  if (!a.accepted) return;
  m.env.selection_file.assign(a.path.view());
  reread_selection_file(m.files, m.disk, screen);
}

void change_mouse(Environment& env, Screen& screen, int row, int col) {
  const int k = choose_option(screen, MOUSE_SETTING.options, MOUSE_SETTING.title, row, col, env.use_mouse + 1);
  if (k != 0) restart_mouse(env, screen, static_cast<uint16_t>(k - 1));
}

// Every pick closes the log; a mode that logs opens it again and offers the backscroll.
void change_log_mode(SettingsMenuRecords& m, Screen& screen, int row, int col) {
  if (!choose_setting(m.env, screen, LOG_MODE_SETTING, row, col)) return;
  close_log(m.files.log, m.disk, screen);
  if (m.env.log_mode != 0) open_log(m.files.log, m.disk, screen, true);
}

}  // namespace

void run_settings_item(SettingsMenuRecords& m, Screen& screen, SettingsItem item) {
  const auto [row, col] = popup_position(screen.platform, m.key_table, SETTINGS_FUNCTION);
  switch (item) {
    case SettingsItem::log_dir: change_log_dir(m, screen); break;
    case SettingsItem::selection_file: change_selection_file(m, screen); break;
    case SettingsItem::echo: choose_setting(m.env, screen, ECHO_SETTING, row, col); break;
    case SettingsItem::mouse: change_mouse(m.env, screen, row, col); break;
    case SettingsItem::pattern: m.choose_pattern(m.context, row, col); break;
    case SettingsItem::line_speed: choose_line_speed(m.env, m.line, screen, row, col); break;
    case SettingsItem::log_mode: change_log_mode(m, screen, row, col); break;
    case SettingsItem::commands: choose_setting(m.env, screen, COMMANDS_SETTING, row, col); break;
    case SettingsItem::bell: choose_setting(m.env, screen, BELL_SETTING, row, col); break;
  }
}

void settings_menu_function(SettingsMenuRecords& m, Screen& screen) {
  hide_pointer(screen);
  flush_input(screen);
  const auto [row, col] = popup_position(screen.platform, m.key_table, SETTINGS_FUNCTION);
  int last = 1;
  for (;;) {
    const int k = choose_option(screen, MENU_OPTIONS, MENU_TITLE, row, col, last);
    if (k < 1 || k > MENU_ITEMS) return;
    last = k;
    run_settings_item(m, screen, static_cast<SettingsItem>(k));
  }
}

}  // namespace chat3
