/*
 * Opens the settings menu, the reconnect and the quit question on the run's records.
 */
#include "app/adapters_settings.h"

#include "incoming/assembly.h"
#include "line/reconnect.h"
#include "app/run_state.h"
#include "settings/quit.h"

namespace chat3 {

// The result holds a pointer to rs and must not outlive it. The callback captures nothing: the run
// reaches it as the context, the &rs that closes the list.
SettingsMenuRecords settings_menu_of(RunState& rs) {
  return {rs.env,
          rs.files,
          rs.disk,
          rs.line,
          rs.keys.key_table,
          [](void* context, int row, int col) {
            RunState& rs = run_of(context);
            Screen s = screen_of(rs);
            choose_pattern(rs.incoming, s, rs.env, row, col);
          },
          &rs};
}

void settings_menu_function(RunState& rs) {
  SettingsMenuRecords menu = settings_menu_of(rs);
  Screen screen = screen_of(rs);
  settings_menu_function(menu, screen);
}

void reconnect_function(RunState& rs) {
  Screen screen = screen_of(rs);
  reconnect_function(rs.line, screen);
}

void quit_function(RunState& rs) {
  Screen screen = screen_of(rs);
  rs.quit_requested = confirm_quit(screen, rs.keys.key_table);
}

}  // namespace chat3
