// Key dispatch: slots to functions, functions to operations, by keyboard mode.
#include "app/dispatch.h"

#include <array>

#include "app/adapters_commands.h"
#include "app/adapters_files.h"
#include "app/adapters_input.h"
#include "app/adapters_members.h"
#include "app/adapters_settings.h"
#include "app/adapters_windows.h"
#include "input/input_line.h"
#include "input/paste.h"
#include "input/user_list_command.h"
#include "keys/key_table.h"
#include "screen/chooser.h"
#include "screen/line_editor.h"
#include "screen/views.h"
#include "app/run_state.h"
#include "base/sjis_literal.h"
#include "platform/system.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr std::string_view TEXT_PASTE_CUT = "貼り付けが長すぎます（16K バイトより後は捨てました）"_sjis;

using Table = std::array<Operation, FUNCTION_COUNT + 1>;

constexpr Table MAIN_TABLE = {
    nullptr,
    on_screen<move_right>, on_screen<move_left>, on_screen<move_other_row>, on_screen<move_other_row>, on_screen<enter_line>,        // 1-5
    on_screen<delete_char>, on_screen<move_to_start>, on_screen<move_to_end>, on_screen<delete_to_end>, on_screen<delete_to_start>,  // 6-10
    on_screen<clear_line>, on_screen<undo_edit>, on_screen<cancel_edit>,                                       // 11-13
    choose_file_function, send_file_function,                                 // 14-15 file view
    on_screen<view_start_function>, on_screen<view_end_function>, on_screen<view_back_function>, on_screen<view_forward_function>,  // 16-19
    on_screen<view_search_function>, on_screen<view_copy_function>, on_screen<view_close_function>,               // 20-22
    highlight_menu_function, select_member_function, member_menu_function,       // 23-25
    choose_selection_operation, register_message_operation, choose_message_operation,  // 26-28
    help_function, run_shell_command_function,                                // 29-30 help, DOS
    user_list_function, id_select_function,                                   // 31-32
    nullptr, nullptr, nullptr,                                                // 33-35
    settings_menu_function,                                                   // 36 settings
    single_area_function, seven_windows_function, five_windows_function,        // 37-39
    three_windows_function, two_windows_function, auto_assign_function,          // 40-42
    move_to_top_function, window_menu_function,                                  // 43-44
    quit_function, switch_line,                                               // 45-46
    reconnect_function,                                                       // 47
};

constexpr Table FIELD_TABLE = [] {
  Table t{};
  for (int f : {1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 46}) t[f] = MAIN_TABLE[f];
  return t;
}();

constexpr Table CHOOSER_TABLE = [] {
  Table t{};
  t[1] = on_screen<chooser_next_page>;
  t[2] = on_screen<chooser_previous_page>;
  t[3] = on_screen<chooser_cursor_up>;
  t[4] = on_screen<chooser_cursor_down>;
  t[5] = on_screen<chooser_choose>;
  t[12] = on_screen<chooser_cancel>;
  return t;
}();

Operation table_entry(const Table& t, int f) { return f >= 1 && f <= FUNCTION_COUNT ? t[f] : nullptr; }

}  // namespace

Operation main_function(int f) { return table_entry(MAIN_TABLE, f); }
Operation field_function(int f) { return table_entry(FIELD_TABLE, f); }
Operation chooser_function(int f) { return table_entry(CHOOSER_TABLE, f); }

void run_slot(RunState& rs, int slot) {
  if (slot < 1 || slot > KEY_SLOTS) return;
  const int f = rs.keys.key_table[slot] & 0x7F;
  if (f == 0) return;
  Operation op = nullptr;
  switch (rs.screen.keyboard_mode) {
    case KeyboardMode::input_line: op = main_function(f); break;
    case KeyboardMode::dialog_field: op = field_function(f); break;
    case KeyboardMode::chooser: op = chooser_function(f); break;
  }
  if (op) op(rs);
  rs.screen.current_key = 0;
}

void dispatch_key(RunState& rs) {
  if (rs.screen.current_key == 0) return;
  Screen screen = screen_of(rs);
  if (rs.screen.current_key == PASTE_KEY) {
    rs.screen.current_key = 0;
    const std::string text = take_paste(rs.platform);
    // What a paste lost is said first, never dropped without a word.
    if (rs.platform.keyboard.pastes_cut > 0) {
      rs.platform.keyboard.pastes_cut = 0;
      message_box(screen, TEXT_PASTE_CUT);
    }
    if (rs.screen.keyboard_mode == KeyboardMode::input_line)
      paste_into_input_line(rs.input, rs.incoming, rs.line, screen, text);
    else if (rs.screen.keyboard_mode == KeyboardMode::dialog_field)
      paste_into_field(screen, text);
    else
      bell(rs.platform);  // a chooser takes no text
    return;
  }
  if (const int slot = key_slot(rs.keys, screen)) run_slot(rs, slot);
}

}  // namespace chat3
