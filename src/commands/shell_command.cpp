#include "commands/shell_command.h"

#include <string>

#include "base/sjis_literal.h"
#include "commands/file_view.h"
#include "disk/disk_errors.h"
#include "files/files_state.h"
#include "files/log.h"
#include "files/messages.h"
#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"

namespace chat3 {
namespace {

// Homed too: the terminal's cursor stands wherever the chat screen or the last command left it.
constexpr std::string_view CLEAR_CONSOLE = "\x1b[2J\x1b[H";
constexpr std::string_view PRESS_A_KEY = "なにかキーを押してください:"_sjis;

// The chat's own key strings, disk-error handler and input method make way for the command's
// console, and come back afterwards.
void hand_console_over(DiskState& disk, Screen& screen) {
  fep_off_if_enabled(screen);
  remove_key_strings(screen);
  remove_disk_error_handler(disk, screen.platform);
}

void take_console_back(DiskState& disk, Screen& screen) {
  install_disk_error_handler(disk, screen.platform);
  install_key_strings(screen);
  fep_on_if_enabled(screen);
}

// The command under a prompt that looks like the one of the command interpreter.
void run_on_plain_console(Platform& p, std::string_view command) {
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

void run_shell_command_function(CommandsState& c, FilesState& files, DiskState& disk, Screen& screen,
                                std::string_view environment_dir) {
  Platform& p = screen.platform;
  const InputText command = input_line_text(screen);
  hide_pointer(screen);
  close_file_view(c, screen);
  // A disk error in either file step goes back to the main loop: CHAT.MES is written while
  // the log is still open, and the log is open again before the files are read.
  save_messages(files, p, environment_dir);
  close_log(files.log, disk, screen);
  save_rows(screen, 1, p.console.rows);
  hand_console_over(disk, screen);
  const int hw_row = p.console.hw_row, hw_col = p.console.hw_col;
  run_on_plain_console(p, command.view());
  wait_for_key(screen);
  p.console.hw_row = hw_row;
  p.console.hw_col = hw_col;
  take_console_back(disk, screen);
  restore_rows(screen);
  open_log(files.log, disk, screen, false);
  load_selection_file(files, disk, screen);
  load_messages(files, p, environment_dir);
  show_pointer(screen);
}

}  // namespace chat3
