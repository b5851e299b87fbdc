// The settings menu (function 36): the saved settings changed while the program runs, with
// the log, the line or the mouse restarted where a change needs it.
#pragma once
#include <cstdint>

#include "disk/disk_state.h"
#include "files/files_state.h"
#include "line/line_state.h"
#include "screen/chooser.h"
#include "screen/screen.h"
#include "state/environment.h"

namespace chat3 {

// The menu's items, in menu order (the option number of each).
enum class SettingsItem : uint8_t {
  log_dir = 1,
  selection_file,
  echo,
  mouse,
  pattern,
  line_speed,
  log_mode,
  commands,
  bell,
};

// What the items change besides the settings block. The handle pattern is the incoming
// lines' own: the menu hands that item to the level above with the chooser's place.
struct SettingsMenuRecords {
  Environment& env;
  FilesState& files;  // the day's log and the selection file
  DiskState& disk;
  LineState& line;
  KeyTableView key_table;
  void (*choose_pattern)(void* context, int row, int col);
  void* context;
};

// Shows "環境変更" until it is cancelled, running each item picked; the cursor comes back
// on the item picked last.
void settings_menu_function(SettingsMenuRecords& menu, Screen& screen);
// One item's own chooser or prompt and what a pick changes. A cancel changes nothing.
void run_settings_item(SettingsMenuRecords& menu, Screen& screen, SettingsItem item);

}  // namespace chat3
