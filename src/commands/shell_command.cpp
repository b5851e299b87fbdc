#include "commands/shell_command.h"

#include <string>

#include "base/sjis_literal.h"
#include "commands/file_view.h"
#include "disk/disk_errors.h"
#include "files/log.h"
#include "files/messages.h"
#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

// Homed too: the terminal's cursor stands wherever the chat screen or the last command left it.
constexpr std::string_view CLEAR_CONSOLE = "\x1b[2J\x1b[H";
constexpr std::string_view PRESS_A_KEY = "なにかキーを押してください:"_sjis;

// The chat's own key strings, disk-error handler and input method make way for the command's
// console, and come back afterwards.
void hand_console_over(RunState& rs) {
  fep_off_if_enabled(rs);
  remove_key_strings(rs);
  remove_disk_error_handler(rs.disk, rs.platform);
}

void take_console_back(RunState& rs) {
  install_disk_error_handler(rs.disk, rs.platform);
  install_key_strings(rs);
  fep_on_if_enabled(rs);
}

// The command under a prompt that looks like the one of the command interpreter.
void run_on_plain_console(RunState& rs, std::string_view command) {
  Platform& p = rs.platform;
  write_stdout(p, CLEAR_CONSOLE);
  std::string prompt(1, current_drive(p));
  prompt += ":>";
  prompt += command;
  prompt += "\r\n";
  write_stdout(p, prompt);
  if (!run_command(p, command)) {
    std::string why(pending_error(p));
    clear_error(p);
    write_stdout(p, why + "\r\n");
  }
  write_stdout(p, "\r\n");
  write_stdout(p, PRESS_A_KEY);
}

}  // namespace

void run_shell_command_function(RunState& rs) {
  Platform& p = rs.platform;
  const InputText command = input_line_text(rs);
  hide_pointer(rs);
  close_file_view(rs);
  // A disk error in either file step goes back to the main loop: CHAT.MES is written while
  // the log is still open, and the log is open again before the files are read.
  Screen screen = screen_of(rs);
  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  close_log(rs.files.log, rs.disk, screen);
  save_rows(rs, 1, SCREEN_ROWS);
  hand_console_over(rs);
  const int hw_row = p.console.hw_row, hw_col = p.console.hw_col;
  run_on_plain_console(rs, command.view());
  wait_for_key(rs);
  p.console.hw_row = hw_row;
  p.console.hw_col = hw_col;
  take_console_back(rs);
  restore_rows(rs);
  open_log(rs.files.log, rs.disk, screen, false);
  load_selection_file(rs.files, rs.disk, screen);
  load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  show_pointer(rs);
}

}  // namespace chat3
