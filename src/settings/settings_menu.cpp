#include "settings/settings_menu.h"

#include <string_view>

#include "files/log.h"
#include "files/messages.h"
#include "files/prompts.h"
#include "incoming/assembly.h"
#include "screen/chooser.h"
#include "screen/pointer.h"
#include "screen/forwarding.h"
#include "settings/line_speed.h"
#include "settings/restarts.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr int SETTINGS_FUNCTION = 36;

// "環境変更"
constexpr std::string_view MENU_TITLE = "\x8a\xc2\x8b\xab\x95\xcf\x8d\x58";
// "記録パス 選択ﾌｧｲﾙ エ_コ_ー マ_ウ_ス ハンドル 通信速度 ログ記録 コマンド 受信ベル"
constexpr std::string_view MENU_OPTIONS =
    "\x8b\x4c\x98\x5e\x83\x70\x83\x58\x20\x91\x49\x91\xf0\xcc\xa7\xb2\xd9\x20\x83\x47\x5f\x83\x52\x5f\x81\x5b\x20"
    "\x83\x7d\x5f\x83\x45\x5f\x83\x58\x20\x83\x6e\x83\x93\x83\x68\x83\x8b\x20\x92\xca\x90\x4d\x91\xac\x93\x78\x20"
    "\x83\x8d\x83\x4f\x8b\x4c\x98\x5e\x20\x83\x52\x83\x7d\x83\x93\x83\x68\x20\x8e\xf3\x90\x4d\x83\x78\x83\x8b";
constexpr int MENU_ITEMS = 9;

// "記録ファイルパス名"
constexpr std::string_view LOG_DIR_TITLE = "\x8b\x4c\x98\x5e\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x70\x83\x58\x96\xbc";
// "選択ファイル名"
constexpr std::string_view SELECTION_TITLE = "\x91\x49\x91\xf0\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc";
constexpr std::string_view SELECTION_EXTENSION = ".SEL";

// A setting picked from an option chooser: option k stores k - 1.
struct OptionSetting {
  std::string_view title;
  std::string_view options;
  uint16_t Environment::*field;
};

// "エコー", "/ECHO_ON /ECHO_OFF"
constexpr OptionSetting ECHO_SETTING = {
    "\x83\x47\x83\x52\x81\x5b", "\x2f\x45\x43\x48\x4f\x5f\x4f\x4e\x20\x2f\x45\x43\x48\x4f\x5f\x4f\x46\x46",
    &Environment::echo_mode};
// "マウス", "使用しない 使用_する"
constexpr OptionSetting MOUSE_SETTING = {
    "\x83\x7d\x83\x45\x83\x58", "\x8e\x67\x97\x70\x82\xb5\x82\xc8\x82\xa2\x20\x8e\x67\x97\x70\x5f\x82\xb7\x82\xe9",
    &Environment::use_mouse};
// "メッセージ記録", "記_録_し_な_い メッセージのみ コマンドもする"
constexpr OptionSetting LOG_MODE_SETTING = {
    "\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x8b\x4c\x98\x5e",
    "\x8b\x4c\x5f\x98\x5e\x5f\x82\xb5\x5f\x82\xc8\x5f\x82\xa2\x20\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xcc"
    "\x82\xdd\x20\x83\x52\x83\x7d\x83\x93\x83\x68\x82\xe0\x82\xb7\x82\xe9",
    &Environment::log_mode};
// "コマンド", "表示しない 表示_する"
constexpr OptionSetting COMMANDS_SETTING = {
    "\x83\x52\x83\x7d\x83\x93\x83\x68", "\x95\x5c\x8e\xa6\x82\xb5\x82\xc8\x82\xa2\x20\x95\x5c\x8e\xa6\x5f\x82\xb7\x82\xe9",
    &Environment::show_commands};
// "受信ベル", "_鳴らさない _鳴__ら__す 新人は鳴らす"
constexpr OptionSetting BELL_SETTING = {
    "\x8e\xf3\x90\x4d\x83\x78\x83\x8b",
    "\x5f\x96\xc2\x82\xe7\x82\xb3\x82\xc8\x82\xa2\x20\x5f\x96\xc2\x5f\x5f\x82\xe7\x5f\x5f\x82\xb7\x20\x90\x56\x90"
    "\x6c\x82\xcd\x96\xc2\x82\xe7\x82\xb7",
    &Environment::bell_mode};

// The chooser opens on the stored value; true when an option was picked and stored.
bool choose_setting(RunState& rs, const OptionSetting& s, int row, int col) {
  const int k = choose_option(rs, s.options, s.title, row, col, rs.env.*s.field + 1);
  if (k == 0) return false;
  rs.env.*s.field = static_cast<uint16_t>(k - 1);
  return true;
}

// The log moves with its directory: the closing record goes to the file in the old one.
void change_log_dir(RunState& rs) {
  Screen screen = screen_of(rs);
  const PathAnswer a = path_prompt(rs.disk, screen, LOG_DIR_TITLE, rs.env.log_dir.view());
  if (!a.accepted) return;
  close_log(rs.files.log, rs.disk, screen);
  rs.env.log_dir.assign(a.path.view());
  open_log(rs.files.log, rs.disk, screen, false);
}

void change_selection_file(RunState& rs) {
  Screen screen = screen_of(rs);
  const PathAnswer a = file_prompt(rs.disk, screen, SELECTION_TITLE, rs.env.selection_file.view(), SELECTION_EXTENSION);
  if (!a.accepted) return;
  rs.env.selection_file.assign(a.path.view());
  reread_selection_file(rs.files, rs.disk, screen);
}

void change_mouse(RunState& rs, int row, int col) {
  const int k = choose_option(rs, MOUSE_SETTING.options, MOUSE_SETTING.title, row, col, rs.env.use_mouse + 1);
  if (k != 0) restart_mouse(rs, static_cast<uint16_t>(k - 1));
}

// Every pick closes the log; a mode that logs opens it again and offers the backscroll.
void change_log_mode(RunState& rs, int row, int col) {
  if (!choose_setting(rs, LOG_MODE_SETTING, row, col)) return;
  Screen screen = screen_of(rs);
  close_log(rs.files.log, rs.disk, screen);
  if (rs.env.log_mode != 0) open_log(rs.files.log, rs.disk, screen, true);
}

}  // namespace

void run_settings_item(RunState& rs, SettingsItem item) {
  const auto [row, col] = popup_position(rs, SETTINGS_FUNCTION);
  switch (item) {
    case SettingsItem::log_dir: change_log_dir(rs); break;
    case SettingsItem::selection_file: change_selection_file(rs); break;
    case SettingsItem::echo: choose_setting(rs, ECHO_SETTING, row, col); break;
    case SettingsItem::mouse: change_mouse(rs, row, col); break;
    case SettingsItem::pattern: choose_pattern(rs, row, col); break;
    case SettingsItem::line_speed: choose_line_speed(rs, row, col); break;
    case SettingsItem::log_mode: change_log_mode(rs, row, col); break;
    case SettingsItem::commands: choose_setting(rs, COMMANDS_SETTING, row, col); break;
    case SettingsItem::bell: choose_setting(rs, BELL_SETTING, row, col); break;
  }
}

void settings_menu_function(RunState& rs) {
  hide_pointer(rs);
  flush_input(rs);
  const auto [row, col] = popup_position(rs, SETTINGS_FUNCTION);
  int last = 1;
  for (;;) {
    const int k = choose_option(rs, MENU_OPTIONS, MENU_TITLE, row, col, last);
    if (k < 1 || k > MENU_ITEMS) return;
    last = k;
    run_settings_item(rs, static_cast<SettingsItem>(k));
  }
}

}  // namespace chat3
