// The settings menu (function 36): the saved settings changed while the program runs, with
// the log, the line or the mouse restarted where a change needs it.
#pragma once
#include <cstdint>

namespace chat3 {

struct RunState;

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

// Shows "環境変更" until it is cancelled, running each item picked; the cursor comes back
// on the item picked last.
void settings_menu_function(RunState& rs);
// One item's own chooser or prompt and what a pick changes. A cancel changes nothing.
void run_settings_item(RunState& rs, SettingsItem item);

}  // namespace chat3
