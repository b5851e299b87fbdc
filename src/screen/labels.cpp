// The function-key label row: labels, marks, the Shift state and the special-key strings.
#include "screen/labels.h"

#include <array>

#include "screen/geometry.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/screen.h"

namespace chat3 {
namespace {

// Keeps the texts and marks of labels 1 to 21 in LabelState and draws ten of the first twenty,
// with SHIFT at the left, on the label row. Callers that know a place on the screen pass a slot,
// which label_index turns into a label number; the others pass the number itself. track_shift
// works out the Shift state and redraws the row when it changes, while the mark functions redraw
// one label. The key strings go in and out around a saved copy of the key table.
constexpr std::array<int, 10> COLUMNS = {9, 16, 23, 30, 37, 45, 52, 59, 66, 73};

// PF1 to PF20 deliver 0x88 and 'A' to 'J'; PF11 to PF20 the same as PF1 to PF10.
constexpr std::string_view PF_STRINGS =
    "PF1-\x88" "A PF2-\x88" "B PF3-\x88" "C PF4-\x88" "D PF5-\x88" "E "
    "PF6-\x88" "F PF7-\x88" "G PF8-\x88" "H PF9-\x88" "I PF10-\x88" "J "
    "PF11-\x88" "A PF12-\x88" "B PF13-\x88" "C PF14-\x88" "D PF15-\x88" "E "
    "PF16-\x88" "F PF17-\x88" "G PF18-\x88" "H PF19-\x88" "I PF20-\x88" "J";
constexpr std::string_view EDIT_KEY_STRINGS =
    "CSUP-\x1e CSDOW-\x1f CSLEF-\x1d CSRIG-\x1c END-\x88] PGUP-\x88U PGDOW-\x88V "
    "HOME-\x88X INS-\x88Z DEL-\x88[";

// Swaps the two colour halves of an attribute: 0x07 becomes 0x70.
uint8_t reverse_of(uint8_t attr) { return static_cast<uint8_t>((attr & 0x0F) << 4 | (attr >> 4)); }

LabelState& labels(Screen& screen) { return screen.state.labels; }

}  // namespace

int label_column(int n) {
  if (n == SHIFT_LABEL) return 2;
  if (n < 1 || n > 20) return 0;
  // Labels ten apart share a column: 3 and 13 both give 23.
  return COLUMNS[(n - 1) % 10];
}

std::pair<int, int> label_position(const Platform& p, int n) { return {label_row(p), label_column(n)}; }

int label_index(const LabelState& l, int slot) {
  if (slot == SHIFT_LABEL) return SHIFT_LABEL;
  return l.shifted ? slot + 10 : slot;
}

// For SHIFT_LABEL this is true only while shifted, so unmarking it draws nothing and leaves that
// to the row redraw in track_shift.
bool label_visible(const LabelState& l, int n) { return (n >= 11) == l.shifted; }

void reset_labels(Screen& screen) {
  LabelState& l = labels(screen);
  l.shifted = false;
  l.marks.fill(0);
  for (auto& t : l.labels) t.clear();
  l.labels[SHIFT_LABEL].assign("SHIFT");
}

void set_label_text(Screen& screen, int n, std::string_view text) {
  if (n >= 1 && n <= 20) labels(screen).labels[n].assign(text.substr(0, LABEL_BYTES));
}

void draw_label(Screen& screen, int n) {
  if (n < 1 || n > SHIFT_LABEL) return;
  Platform& p = screen.platform;
  const LabelState& l = labels(screen);
  at(p, label_row(p), label_column(n));
  set_normal(p);
  if (l.labels[n].empty()) {
    for (int i = 0; i < LABEL_BYTES; ++i) put_char(p, EMPTY_LABEL_CHAR);
    return;
  }
  const uint8_t marks = l.marks[n];
  // set_normal came first because the reverse is computed from the attribute in force here.
  uint8_t attr = reverse_of(current_attribute(p));
  // Hot wins over marked; the marked colour returns once clear_hot redraws the label.
  if (marks & LABEL_HOT) attr = HOT_LABEL_ATTR;
  else if (marks & LABEL_MARKED) attr = BUSY_LABEL_ATTR;
  set_attribute(p, attr);
  put_text(p, l.labels[n].view());
  set_normal(p);
}

void draw_label_row(Screen& screen) {
  draw_label(screen, SHIFT_LABEL);
  for (int slot = 1; slot <= 10; ++slot) draw_label(screen, label_index(screen.state.labels, slot));
}

void mark_label(Screen& screen, int n) {
  if (n < 1 || n > SHIFT_LABEL) return;
  labels(screen).marks[n] |= LABEL_MARKED;
  if (label_visible(screen.state.labels, n)) draw_label(screen, n);
}

void unmark_label(Screen& screen, int n) {
  if (n < 1 || n > SHIFT_LABEL) return;
  labels(screen).marks[n] &= static_cast<uint8_t>(~LABEL_MARKED);
  if (label_visible(screen.state.labels, n)) draw_label(screen, n);
}

void set_hot(Screen& screen, int slot) {
  const int n = label_index(screen.state.labels, slot);
  if (n < 1 || n > SHIFT_LABEL) return;
  labels(screen).marks[n] |= LABEL_HOT;
  draw_label(screen, n);
}

void clear_hot(Screen& screen, int slot) {
  const int n = label_index(screen.state.labels, slot);
  if (n < 1 || n > SHIFT_LABEL) return;
  labels(screen).marks[n] &= static_cast<uint8_t>(~LABEL_HOT);
  draw_label(screen, n);
}

void track_shift(Screen& screen) {
  LabelState& l = labels(screen);
  // The lock inverts the key: with it on, holding Shift gives the unshifted labels.
  l.shifted = shift_down(screen.platform) != l.shift_lock;
  // The mark on SHIFT remembers the state drawn last.
  if (l.shifted == ((l.marks[SHIFT_LABEL] & LABEL_MARKED) != 0)) return;
  hide_pointer(screen);
  // hot_label is a slot, so its label number changes with the state: slot 3 moves from label 3 to
  // 13. The old hot marks go first, or label 3 would still be hot when it returns.
  for (auto& m : l.marks) m &= static_cast<uint8_t>(~LABEL_HOT);
  if (l.shifted) mark_label(screen, SHIFT_LABEL);
  else unmark_label(screen, SHIFT_LABEL);
  if (screen.state.pointer.hot_label != 0) set_hot(screen, screen.state.pointer.hot_label);
  draw_label_row(screen);
}

void toggle_shift_lock(Screen& screen) {
  labels(screen).shift_lock = !labels(screen).shift_lock;
  track_shift(screen);
}

void install_key_strings(Screen& screen) {
  LabelState& l = labels(screen);
  // A second call would save the table already changed, and the original could not be restored.
  if (l.key_strings_installed) return;
  l.saved_key_table = save_key_table(screen.platform);
  assign_keys(screen.platform, PF_STRINGS);
  assign_keys(screen.platform, EDIT_KEY_STRINGS);
  l.key_strings_installed = true;
}

void remove_key_strings(Screen& screen) {
  LabelState& l = labels(screen);
  if (!l.key_strings_installed) return;
  restore_key_table(screen.platform, l.saved_key_table);
  l.key_strings_installed = false;
}

}  // namespace chat3
