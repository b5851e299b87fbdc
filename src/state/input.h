// The line editors and the state of sending.
#pragma once
#include <cstdint>

#include "platform/platform.h"

namespace chat3 {

constexpr int INPUT_CAPACITY = 146;  // bytes an input line holds
constexpr int ROW_BYTES = 73;        // bytes one display row of the input line holds
constexpr int INPUT_ROW = 22;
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

struct InputState {
  LineEditor live_editor;
  LineEditor field_save;   // the input line while a dialog field is edited
  LineEditor line_slot_1;  // input line 1 while line 2 is live
  LineEditor line_slot_2;  // input line 2 while line 1 is live
  int active_line = 0;     // 0: line 1 live, 1: line 2 live
  Text<80> field_text;     // the dialog field's value in and out
  Text<80> field_previous; // what undo brings back in a dialog field

  Text<258> last_sent_line;
  // The broadcast of last_sent_line has not come back yet. The first received line with a
  // speaker and that text is the user's own; after it (and before any send) an equal text is
  // another member's, an empty one included.
  bool own_line_awaited = false;
  int echo_timeout = 5;  // seconds to wait for each echo byte
};

}  // namespace chat3
