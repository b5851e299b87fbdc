// The screen level's record: pop-ups, the label row, the backscroll, the chooser, the mouse
// pointer, the line editors, the keyboard mode and the hooks its waits serve.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "state/modes.h"

namespace chat3 {

constexpr int INPUT_CAPACITY = 146;  // bytes an input line holds
constexpr int ROW_BYTES = 73;        // bytes one display row of the input line holds
constexpr int INPUT_ROW = 22;  // on a 25-row screen; screen/geometry.h has it for the rows in use
constexpr int INPUT_COL = 7;

using InputText = Text<INPUT_CAPACITY>;

// The whole state of one editor, copied as a unit when lines are switched or a field is edited.
struct LineEditor {
  InputText before_cursor;
  InputText after_cursor;
  InputText undo_before;
  InputText undo_after;
  uint16_t capacity = INPUT_CAPACITY;
  int16_t start_row = INPUT_ROW;
  int16_t start_col = INPUT_COL;
  int16_t cursor_row = INPUT_ROW;
  int16_t cursor_col = INPUT_COL;
  bool deleting = false;  // a run of deletions is under way, its undo copy taken
  bool moving = false;    // a run of cursor movements is under way, its undo copy taken
  uint16_t end_key = 0;   // 13 ended with Enter, 27 a dialog field cancelled
};

// The editor in use and a dialog field's value.
struct EditorState {
  LineEditor live;
  LineEditor field_save;    // the input line while a dialog field is edited
  Text<80> field_text;      // the dialog field's value in and out
  Text<80> field_previous;  // what undo brings back in a dialog field
  bool masked = false;      // the input line shows a mask for each character (a password)
};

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

// Lines that came while a view covered the upper rows: a mark on its separator row until the
// user looks (the view closes or the backscroll view reaches its end).
struct BehindViewState {
  bool lines = false;
  bool for_user = false;  // one of them mentions the user or comes from a highlighted handle
};

enum class ChooserOutcome : uint8_t { none, chosen, cancelled };

// The one pop-up list (choosers do not nest).
struct ChooserState {
  Text<86> title;                   // up to 78 bytes, plus the page number when paged
  std::array<Text<80>, 80> items{}; // with the letter prefix when letter keys are on
  int item_count = 0;
  int top_row = 0, left_col = 0;    // top-left cell of the frame
  int visible_rows = 0;             // rows of one page
  int page_rows = 20;               // items a page holds at most
  int bottom_row = 23;              // the frame's lowest row: the input line's second row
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

struct ViewOperations;

// What the screen level serves and asks of the levels above it, each called with `context`.
// The program installs these at start-up; a hook left empty is not served (a test that runs
// without the program).
struct ServingHooks {
  bool (*poll_line)(void* context) = nullptr;  // received bytes into the line, one line at most; false when none
  // When poll_line has something to do without a byte arriving (a line that stopped is due to
  // show); -1: nothing.
  int64_t (*line_due_ms)(void* context) = nullptr;
  // The line to the service went away: says so the first time; true when it did.
  bool (*notice_line_loss)(void* context) = nullptr;
  void (*time_tick)(void* context) = nullptr;     // the time records and the elapsed time
  void (*flush_log)(void* context) = nullptr;     // the log buffer to its file before a wait
  void (*dispatch_key)(void* context) = nullptr;  // current_key to its function
  bool (*quit_requested)(void* context) = nullptr;  // the run is to end: an edit stops
  // Pointer movement and buttons to what they do in the keyboard mode.
  void (*route_mouse)(void* context, const MouseEvent&) = nullptr;
  // Enter in the input line: true when the line must stay in the editor (it cannot go out,
  // the user has been told; the key is consumed).
  bool (*hold_input_line)(void* context) = nullptr;
  // A view is about to open over the display area: the member windows make way for the
  // single display area. Called only when no view is open.
  void (*give_way_to_single_area)(void* context) = nullptr;
  // A view has closed: the member-window layout in use before it opened comes back.
  void (*restore_layout)(void* context) = nullptr;
  // The terminal changed its size: the rows are fitted to it and everything drawn anew.
  void (*relayout)(void* context) = nullptr;
  // The file view's operations, which live above the screen level; none: a file view left
  // open only closes.
  const ViewOperations* file_view = nullptr;
  void* context = nullptr;
};

struct ScreenState {
  KeyboardMode keyboard_mode = KeyboardMode::input_line;
  KeyCode current_key = 0;
  ViewMode view_mode = ViewMode::none;
  EditorState editor;
  ServingHooks hooks;
  PopupState popups;
  LabelState labels;
  BackscrollState backscroll;
  BehindViewState behind;
  ChooserState chooser;
  PointerState pointer;
};

}  // namespace chat3
