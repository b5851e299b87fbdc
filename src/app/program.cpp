// Start-up, the main loop, the exit sequence, fatal errors and the restart after a disk error.
#include "app/program.h"

#include "app/adapters_incoming.h"
#include "app/command_line.h"
#include "app/serving_hooks.h"
#include "commands/file_view.h"
#include "base/sjis_literal.h"
#include "base/visible_text.h"
#include "disk/disk_errors.h"
#include "disk/paths.h"
#include "disk/program_dirs.h"
#include "files/log.h"
#include "files/messages.h"
#include "incoming/assembly.h"
#include "incoming/received.h"
#include "input/input_line.h"
#include "input/paste.h"
#include "input/sending.h"
#include "keys/key_file.h"
#include "line/reconnect.h"
#include "line/takeover.h"
#include "members/member_list.h"
#include "screen/backscroll.h"
#include "screen/chooser.h"
#include "screen/geometry.h"
#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/views.h"
#include "screen/popups.h"
#include "app/run_state.h"
#include "settings/environment.h"
#include "windows/layout.h"
#include "windows/window_functions.h"

namespace chat3 {
namespace {

constexpr std::string_view TEXT_INITIALISING = "初期化中"_sjis;
constexpr std::string_view TITLE_BANNER = "　おしゃべりしましょ　縁台会９１(丙)改  "_sjis;
constexpr std::string_view TITLE_SECOND = "チャットルーム用フロントエンド"_sjis;

// A host directory as a DOS path ending in "\"; empty (the current directory) outside every
// drive.
Text<80> dos_directory(RunState& rs, const std::string& host) {
  Text<80> dir;
  std::string dos;
  if (!dos_path_of(rs.platform, host, dos)) {
    clear_error(rs.platform);
    return dir;
  }
  if (directory_part(dos).size() != dos.size()) dos += '\\';
  dir.assign(resolve_parent_steps(dos));
  return dir;
}

// The directory of the running program, or the user's directory of an installed one, and
// where the key and help files are read from.
void find_program_dir(RunState& rs, Machine& m) {
  const HostDirs dirs = find_host_dirs(m);
  // A directory that cannot be made shows as the settings or the log failing to be written.
  make_user_dir(m, dirs);
  rs.paths.program_dir = dos_directory(rs, dirs.user);
  if (!dirs.installed) {  // everything beside the program
    rs.paths.key_dir = rs.paths.help_dir = rs.paths.program_dir;
    return;
  }
  const Text<80> shipped = dirs.shipped == dirs.user ? rs.paths.program_dir : dos_directory(rs, dirs.shipped);
  auto user_has = [&](const char* name) { return m.path_access(dirs.user + "/" + name, 0) == 0; };
  rs.paths.key_dir = user_has("CHAT3.KEY") ? rs.paths.program_dir : shipped;
  if (user_has("CHAT3.HLP")) rs.paths.help_dir = rs.paths.program_dir;
  else if (m.path_access(dirs.shipped + "/CHAT3.HLP", 0) == 0) rs.paths.help_dir = shipped;
  else rs.paths.help_dir = rs.paths.key_dir;
}

void show_title_screen(RunState& rs) {
  Platform& p = rs.platform;
  hide_cursor(p);
  clear_screen(p);
  open_window(p, 5, 19, 4, 42);
  at(p, 6, 20);
  use_reverse(screen_of(rs), CYAN);
  put_text(p, TITLE_BANNER);
  at(p, 7, 21);
  use_colour(screen_of(rs), GREEN);
  put_text(p, TITLE_SECOND);
  set_normal(p);
}

}  // namespace

namespace {

constexpr std::string_view TEXT_NOTICE_UNKNOWN = " は使えません（terminal、command、off のどれか）"_sjis;

// A CHAT_NOTICE that names no way of telling is said, not taken silently for "off".
void tell_unknown_notice_setting(RunState& rs) {
  std::string value;
  if (!rs.attention.setting.bad_value || !rs.platform.machine->getenv("CHAT_NOTICE", value)) return;
  message_box(screen_of(rs), "CHAT_NOTICE=" + visible_text(value) + std::string(TEXT_NOTICE_UNKNOWN));
}

}  // namespace

void start_run(RunState& rs, Machine& m) {
  Platform& p = rs.platform;
  set_screen_rows(p, rows_for_terminal(p));
  p.display.resized = false;
  rs.saved_drive = current_drive(p);
  rs.saved_directory.assign(current_directory(p, rs.saved_drive).view());
  rs.line.owns_line = runtime_user_count(p) == 1;
  find_program_dir(rs, m);
  install_disk_error_handler(rs.disk, rs.platform);
  parse_command_line(rs);

  load_environment(rs.settings, rs.env, p, rs.paths.environment_dir.view());
  load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  reserve_screen_save(screen_of(rs));
  install_key_strings(screen_of(rs));
  const uint16_t colour = rs.settings.options.colour_choice;
  if ((rs.env.monochrome == 1 && colour != 1) || colour == 2) select_monochrome_colours(screen_of(rs));

  show_title_screen(rs);
  open_status_box(screen_of(rs), TEXT_INITIALISING);

  rs.quit_requested = false;
  reset_labels(screen_of(rs));
  Screen screen = screen_of(rs);
  load_key_definitions(rs.keys, screen, rs.paths.key_dir.view());
  draw_label_row(screen_of(rs));
  apply_defaults(rs.settings, rs.env, screen, rs.paths.program_dir.view());
  apply_command_line(rs);
  append_extra_pattern(rs);
  rs.line.auto_reconnect = automatic_reconnect_asked(rs.platform);
  start_line(rs.line, screen);
  mouse_start(screen_of(rs));
  reserve_backscroll(screen_of(rs));
  init_line_editor(rs.input, rs.screen);
  select_pattern(rs.incoming, rs.env);
  load_aliases(rs.incoming, rs.platform, rs.paths.program_dir.view());
  load_selection_file(rs.files, rs.disk, screen);

  hide_pointer(screen_of(rs));
  rs.incoming.incoming_line.clear();
  reset_member_list(rs.members, rs.line.offline);
  clear_member_entries(rs.windows);
  open_log(rs.files.log, rs.disk, screen, false);
  rs.input.echo_timeout = 5;
  set_window_count(rs.windows, 1);
  rs.windows.last_multi_count = 1;
  mark_layout_label(screen, rs.keys.key_table, SINGLE_AREA_FUNCTION);
  show_auto_assign_label(screen_of(rs), rs.keys.key_table);
  show_input_prompt(rs.input, screen);

  close_status_box(screen_of(rs));
  show_backscroll_size(screen_of(rs));
  tell_unknown_notice_setting(rs);
}

namespace {

// Which files were open when the step began, so that a restart closes what the abandoned
// operation left open.
void remember_open_files(RunState& rs) {
  for (int i = 0; i < MAX_OPEN_FILES; ++i) rs.open_at_step[i] = rs.platform.files.open[i].fd >= 0;
}

void close_abandoned_files(RunState& rs) {
  // The day's log stays open while logging is on, even when it was opened during the step.
  const int log = rs.files.log.log_open ? rs.files.log.handle : -1;
  for (int i = 0; i < MAX_OPEN_FILES; ++i)
    if (rs.platform.files.open[i].fd >= 0 && !rs.open_at_step[i] && i != log) close_file(rs.platform, i);
}

// The main loop, started afresh after every disk error that abandoned an operation.
void run_main_loop(RunState& rs) {
  remember_open_files(rs);
  update_run_title(rs);
  for (;;) {
    try {
      main_loop(rs);
      return;
    } catch (const DiskErrorRestart&) {
      rs.disk.restart_ready = false;
      close_abandoned_files(rs);
      restart_after_disk_error(rs);
    }
  }
}

}  // namespace

void main_loop(RunState& rs) {
  Platform& p = rs.platform;
  rs.settings.reset_environment = false;
  rs.screen.keyboard_mode = KeyboardMode::input_line;
  rs.quit_requested = false;
  rs.disk.restart_ready = true;
  show_cursor(p);
  fep_on_if_enabled(screen_of(rs));
  try {
    for (;;) {
      dispatch_step(rs);
      if (rs.quit_requested) break;
      if (take_break(p)) break_beeps(screen_of(rs));
    }
  } catch (const TerminateRequest&) {
    // A signal ends the run as a quit does: the front end is not left switched on.
    rs.disk.restart_ready = false;
    fep_off_if_enabled(screen_of(rs));
    throw;
  }
  rs.disk.restart_ready = false;
  fep_off_if_enabled(screen_of(rs));
  rs.quit_requested = false;
}

void dispatch_step(RunState& rs) {
  remember_open_files(rs);
  Screen screen = screen_of(rs);
  show_input_prompt(rs.input, screen);
  sync_hardware_cursor(rs.platform);
  const InputText text = edit_input_line(screen);
  if (rs.quit_requested) return;
  if (send_line_to_service(rs.input, rs.incoming, rs.line, screen, text.view()))
    bring_next_pasted_line(rs.input, screen);
}

void relayout_screen(RunState& rs) {
  Platform& p = rs.platform;
  p.display.resized = false;
  const int rows = rows_for_terminal(p);
  // The same rows: the repaint the resize asked for already shows the screen whole.
  if (rows == p.console.rows) return;
  Screen& screen = screen_of(rs);
  hide_pointer(screen);
  const uint8_t attr = current_attribute(p);
  set_screen_rows(p, rows);
  switch (rs.screen.view_mode) {
    case ViewMode::none:
      if (is_single_area(rs.windows)) redraw_display_area(screen);
      else redraw_windows(rs.windows, screen);
      break;
    case ViewMode::backscroll: redraw_backscroll_view(screen); break;
    case ViewMode::file_view: redraw_file_view(rs.commands, screen); break;
  }
  prompt_drawn_over(rs.incoming);
  // The input line on its new row, drawn again (a switched-in line takes the live one's place).
  rs.screen.editor.live.start_row = static_cast<int16_t>(input_row(p));
  show_input_prompt(rs.input, screen);
  redraw_line(screen);
  draw_label_row(screen);
  redraw_offline_sign(rs.line, p);
  fit_pointer_range(screen);
  set_attribute(p, attr);
}

void restart_after_disk_error(RunState& rs) {
  hide_pointer(screen_of(rs));
  restore_rows(screen_of(rs));
  // Every level: an abandoned nested box would otherwise keep row 22 from ever coming back.
  while (rs.screen.popups.status_depth > 0) close_status_box(screen_of(rs));
  if (disk_error_recorded(rs.disk)) {
    show_pending_error(screen_of(rs));
    clear_disk_error(rs.disk);
  }
}

void finish_run(RunState& rs, bool hangup) {
  Platform& p = rs.platform;
  p.exiting = true;
  rs.disk.restart_ready = false;
  if (rs.settings.environment_loaded) {
    Screen screen = screen_of(rs);
    close_log(rs.files.log, rs.disk, screen);
    stop_line(rs.line, p);
    mouse_end(screen_of(rs));
    save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
    release_backscroll(screen_of(rs));
    release_screen_save(screen_of(rs));
    remove_key_strings(screen_of(rs));
    save_environment(rs.settings, screen, rs.paths.environment_dir.view());
    close_all_files(p);
  }
  if (!hangup) {
    set_normal(p);
    clear_screen(p);
    erase_last_row(p);
    at(p, 1, 1);
    sync_hardware_cursor(p);
    show_cursor(p);
  }
  set_drive(p, rs.saved_drive);
  change_directory(p, rs.saved_directory.view());
}

int run_program(RunState& rs, Machine& m) {
  Platform& p = rs.platform;
  const bool start_platform = p.machine == nullptr;
  if (start_platform) p.machine = &m;
  install_serving_hooks(rs);
  try {
    // Nothing is started or read before the usage question is answered.
    if (show_usage_if_asked(rs) || show_info_if_asked(rs)) return rs.exit_code = 0;
    if (start_platform) platform_start(p, m);
    attention_start(rs.attention, p);
    bool hangup = false;
    try {
      start_run(rs, m);
      run_main_loop(rs);
    } catch (const TerminateRequest& t) {
      hangup = t.hangup;
    }
    finish_run(rs, hangup);
  } catch (const FatalError& e) {
    p.exiting = true;
    platform_stop(p);
    rs.exit_code = 1;
    // A fatal text may quote what came from outside: nothing of it acts as a control.
    write_stdout(p, visible_text(e.text) + "\r\n\x07");
    if (!e.advice.empty()) write_stderr(p, e.advice + "\n");
    report_open_failure_on_stderr(rs.line, p);
    report_settings_failure_on_stderr(rs.settings, p);
    return rs.exit_code;
  }
  platform_stop(p);
  // Once the screen is given back it stays readable in the terminal.
  report_open_failure_on_stderr(rs.line, p);
  report_settings_failure_on_stderr(rs.settings, p);
  return rs.exit_code;
}

}  // namespace chat3
