/*
 * Binds the log, selection and message functions to the run: each builds a Screen from the run
 * state and passes on the records the work needs.
 */
#include "app/adapters_files.h"

#include "commands/file_view.h"
#include "files/log.h"
#include "files/messages.h"
#include "app/run_state.h"

namespace chat3 {

void log_time_tick(RunState& rs) {
  Screen screen = screen_of(rs);
  time_tick(rs.files.log, rs.disk, screen);
}

void log_flush_if_idle(RunState& rs) {
  Screen screen = screen_of(rs);
  // The flush comes before the view follows the file's end, so lines just written can show in the
  // same pass.
  flush_log_if_idle(rs.files.log, screen);
  follow_file_end(rs.commands, screen);  // the day's log shown in the view above all
}

void choose_selection_operation(RunState& rs) {
  Screen screen = screen_of(rs);
  choose_selection_function(rs.files, screen, rs.keys.key_table);
}

void register_message_operation(RunState& rs) {
  Screen screen = screen_of(rs);
  register_message_function(rs.files, screen);
}

void choose_message_operation(RunState& rs) {
  Screen screen = screen_of(rs);
  choose_message_function(rs.files, screen, rs.keys.key_table);
}

}  // namespace chat3
