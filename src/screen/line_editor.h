// The line editor shared by the input line and dialog fields: the edit loop with its key
// wait, and the editing operations on the live editor.
#pragma once
#include "base/text.h"
#include "state/input.h"

namespace chat3 {

struct RunState;

// Edits the live editor from (row, col) until Enter, a cancelled field or quit; the text,
// possibly empty. Each key is offered to the key dispatch first.
InputText edit_line_at(RunState& rs, int row, int col);
// Edits field_text in a field of at most max_len bytes at the text cursor.
// True when ended with Enter, false when cancelled; field_text holds the result either way.
bool edit_field(RunState& rs, int max_len);
// The whole live line without ending the edit.
InputText input_line_text(RunState& rs);

// The editing functions 1-13.
void move_right(RunState& rs);
void move_left(RunState& rs);
void move_other_row(RunState& rs);
void enter_line(RunState& rs);
void delete_char(RunState& rs);
void move_to_start(RunState& rs);
void move_to_end(RunState& rs);
void delete_to_end(RunState& rs);
void delete_to_start(RunState& rs);
void clear_line(RunState& rs);
void undo_edit(RunState& rs);
void cancel_edit(RunState& rs);

// Keys the editor handles itself when no function took them.
void insert_char(RunState& rs, KeyCode code);
// A one-byte character that insert_char puts into the line (the others it drops).
bool input_line_keeps(uint8_t byte);
void backspace(RunState& rs);
void insert_tab(RunState& rs);

// Redraws the whole live line (after its text was changed from outside, e.g. a copy into it).
void redraw_line(RunState& rs);

}  // namespace chat3
