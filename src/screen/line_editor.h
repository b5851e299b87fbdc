// The line editor shared by the input line and dialog fields: the edit loop with its key
// wait, and the editing operations on the live editor.
#pragma once
#include "base/text.h"
#include "screen/screen_state.h"

namespace chat3 {

struct Screen;

// Edits the live editor from (row, col) until Enter, a cancelled field or quit; the text,
// possibly empty. Each key is offered to the key dispatch first.
InputText edit_line_at(Screen& screen, int row, int col);
// Edits field_text in a field of at most max_len bytes at the text cursor.
// True when ended with Enter, false when cancelled; field_text holds the result either way.
bool edit_field(Screen& screen, int max_len);
// The whole live line without ending the edit.
InputText input_line_text(Screen& screen);

// The editing functions 1-13.
void move_right(Screen& screen);
void move_left(Screen& screen);
void move_other_row(Screen& screen);
void enter_line(Screen& screen);
void delete_char(Screen& screen);
void move_to_start(Screen& screen);
void move_to_end(Screen& screen);
void delete_to_end(Screen& screen);
void delete_to_start(Screen& screen);
void clear_line(Screen& screen);
void undo_edit(Screen& screen);
void cancel_edit(Screen& screen);

// Keys the editor handles itself when no function took them.
void insert_char(Screen& screen, KeyCode code);
// A one-byte character that insert_char puts into the line (the others it drops).
bool input_line_keeps(uint8_t byte);
void backspace(Screen& screen);
void insert_tab(Screen& screen);

// The input line shows a mask for each character while on; its undo copy is dropped and none
// is taken meanwhile, so that a password stays nowhere but in the line. Redraws on a change.
void set_input_mask(Screen& screen, bool on);

// Redraws the whole live line (after its text was changed from outside, e.g. a copy into it).
void redraw_line(Screen& screen);

}  // namespace chat3
