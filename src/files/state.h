// Choosers, the mouse, the log file, the selection and message files.
#pragma once
#include "platform/platform.h"
#include "screen/modes.h"

namespace chat3 {

enum class ChooserOutcome : uint8_t { none, chosen, cancelled };

// The one pop-up list (choosers do not nest).
struct ChooserState {
  Text<86> title;                   // up to 78 bytes, plus the page number when paged
  std::array<Text<80>, 80> items{}; // with the letter prefix when letter keys are on
  int item_count = 0;
  int top_row = 0, left_col = 0;    // top-left cell of the frame
  int visible_rows = 0;             // rows of one page
  int width = 0;                    // widest of title and items, bytes
  int page_start = 0;               // index before the first item shown
  int page_cursor = 0;              // row of the page under the cursor, 0 none
  bool lettered = false;            // items carry "A " prefixes
  ChooserOutcome outcome = ChooserOutcome::none;
  int32_t last_key_time = 0;        // seconds since midnight
  KeyboardMode previous_mode = KeyboardMode::input_line;
};

struct MouseCell {
  int row = 0, col = 0;
  bool operator==(const MouseCell&) const = default;
};

// The mouse pointer as the program sees it.
struct PointerState {
  bool mouse_in_use = false;
  bool pointer_shown = false;
  bool mouse_ready = false;  // the driver was set up (once a run)
  MouseCell mouse_cell;
  MouseCell previous_mouse_cell;
  MouseCell saved_mouse_cell;
  int hot_label = 0;         // label under the pointer: 0, 1 to 10, or 21
};

// The day's log file, written through a buffer that is flushed whenever the program idles.
struct LogState {
  int handle = -1;
  bool log_open = false;
  Text<12> log_name;      // "CB." + month character + two day digits
  long log_start = 0;     // seconds since midnight when the log was last opened
  long last_tick = -1;    // the second last handled by time_tick
  std::array<char, 1024> buffer{};
  int buffered = 0;
};

struct FilesState {
  ChooserState chooser;
  PointerState pointer;
  LogState log;
};

}  // namespace chat3
