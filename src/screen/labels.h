// The function-key label row (row 24), the Shift state and the special-key strings.
#pragma once
#include <string_view>
#include <utility>

namespace chat3 {

struct Platform;

struct Screen;
struct LabelState;

constexpr int SHIFT_LABEL = 21;
constexpr int LABEL_BYTES = 6;
constexpr uint8_t LABEL_MARKED = 1;
constexpr uint8_t LABEL_HOT = 2;
constexpr uint8_t BUSY_LABEL_ATTR = 0x2F;  // a marked label
constexpr uint8_t HOT_LABEL_ATTR = 0xE0;   // the label under the pointer
constexpr uint8_t EMPTY_LABEL_CHAR = 0x1A;

// Column of label 1 to 21 on row 24.
int label_column(int n);
// Label 1 to 20 of a visible position 1 to 10 in the current Shift state; 21 stays 21.
int label_index(const LabelState& labels, int slot);
// Whether a single-label redraw of label n shows on the screen now.
bool label_visible(const LabelState& labels, int n);

void reset_labels(Screen& screen);
// A label text from the key file, already centred in six columns.
void set_label_text(Screen& screen, int n, std::string_view text);
void draw_label(Screen& screen, int n);
void draw_label_row(Screen& screen);
void mark_label(Screen& screen, int n);
void unmark_label(Screen& screen, int n);
void set_hot(Screen& screen, int slot);
void clear_hot(Screen& screen, int slot);
// Follows the Shift key and the shift lock; redraws the row only when the state changed.
void track_shift(Screen& screen);
void toggle_shift_lock(Screen& screen);
std::pair<int, int> label_position(const Platform& p, int n);

void install_key_strings(Screen& screen);
void remove_key_strings(Screen& screen);

}  // namespace chat3
