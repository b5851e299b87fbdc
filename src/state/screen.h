// Screen helpers, the label row, the backscroll, the chooser and the mouse pointer: their
// run-time state.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "state/modes.h"

namespace chat3 {

// Status box, message box, the one-level row save and the colour set in force.
struct PopupState {
  uint16_t status_depth = 0;  // status boxes open; only the outermost shows, unless one is put on top
  RowCells status_row{};      // row 22 under the status box
  bool monochrome_set = false;
  std::vector<uint8_t> screen_save;  // 25 rows of 160 bytes once reserved
  bool save_reserved = false;
  uint16_t saved_first_row = 0;
  uint16_t saved_row_count = 0;
  bool rows_saved = false;
};

// The function-key label row (row 24) and the Shift state.
struct LabelState {
  std::array<Text<6>, 22> labels{};  // 1 to 20: PF1 to PF20, 21: "SHIFT" (index 0 unused)
  std::array<uint8_t, 22> marks{};   // bit 0 marked, bit 1 hot (under the pointer)
  bool shifted = false;              // Shift held XOR shift_lock
  bool shift_lock = false;
  bool key_strings_installed = false;
  KeyTable saved_key_table{};        // the platform's special-key strings before ours
};

// The backscroll ring: fixed 82-byte slots (16-bit attribute, 80 text bytes) in one block.
struct BackscrollState {
  std::vector<uint8_t> block;  // slot_count * 82 bytes once reserved
  bool reserved = false;
  int slot_count = 0;
  int head = 0;        // the slot the next line goes into; the marker after the first store
  int view_top = 0;    // the line on row 1 of the view
  int view_next = 0;   // the line after the one on row 14
  int found_line = 0;  // where the last successful search stopped
  int read_pos = 0;    // the walk of the backlog copy
};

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

enum class MouseClick : uint8_t { none, left, right, both };

// What one poll of the mouse found.
struct MouseEvent {
  bool moved = false;  // the pointer is on another cell than at the last poll
  MouseCell cell;
  MouseClick click = MouseClick::none;
};

// The mouse pointer as the program sees it.
struct PointerState {
  bool mouse_in_use = false;
  bool pointer_shown = false;
  bool mouse_ready = false;  // the driver was set up (once a run)
  MouseCell previous_mouse_cell;
  MouseCell saved_mouse_cell;
  int hot_label = 0;         // label under the pointer: 0, 1 to 10, or 21
};

struct ScreenState {
  PopupState popups;
  LabelState labels;
  BackscrollState backscroll;
  ChooserState chooser;
  PointerState pointer;
};

}  // namespace chat3
