// Key dispatch: key codes to slots, slots to functions, functions to operations.
#include "keys/dispatch.h"

#include <array>

#include "input/input_line.h"
#include "members/highlight.h"
#include "members/member_list.h"
#include "screen/chooser.h"
#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/popups.h"
#include "screen/views.h"
#include "settings/quit.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

// Functions whose subsystems come later (files, help, commands, settings menu, windows):
// refused with the bell until they exist.
void not_yet_available(RunState& rs) { bell(rs.platform); }

constexpr int FUNCTIONS = 46;
using Table = std::array<Operation, FUNCTIONS + 1>;

constexpr Table MAIN_TABLE = {
    nullptr,
    move_right, move_left, move_other_row, move_other_row, enter_line,        // 1-5
    delete_char, move_to_start, move_to_end, delete_to_end, delete_to_start,  // 6-10
    clear_line, undo_edit, cancel_edit,                                       // 11-13
    not_yet_available, not_yet_available,                                     // 14-15 file view
    view_start_function, view_end_function, view_back_function, view_forward_function,  // 16-19
    view_search_function, view_copy_function, view_close_function,               // 20-22
    highlight_menu_function, select_member_function, member_menu_function,       // 23-25
    not_yet_available, not_yet_available, not_yet_available,                  // 26-28 messages
    not_yet_available, not_yet_available,                                     // 29-30 help, DOS
    not_yet_available, not_yet_available,                                     // 31-32 user list
    nullptr, nullptr, nullptr,                                                // 33-35
    not_yet_available,                                                        // 36 settings
    not_yet_available, not_yet_available, not_yet_available, not_yet_available,  // 37-40
    not_yet_available, not_yet_available, not_yet_available, not_yet_available,  // 41-44
    quit_function, switch_line,                                               // 45-46
};

constexpr Table FIELD_TABLE = [] {
  Table t{};
  for (int f : {1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 46}) t[f] = MAIN_TABLE[f];
  return t;
}();

constexpr Table CHOOSER_TABLE = [] {
  Table t{};
  t[1] = chooser_next_page;
  t[2] = chooser_previous_page;
  t[3] = chooser_cursor_up;
  t[4] = chooser_cursor_down;
  t[5] = chooser_choose;
  t[12] = chooser_cancel;
  return t;
}();

Operation table_entry(const Table& t, int f) { return f >= 1 && f <= FUNCTIONS ? t[f] : nullptr; }

// The second key of a two-stroke sequence, with '^' and the prefix letter on row 23 meanwhile.
void await_second_key(RunState& rs, KeyCode prefix) {
  Platform& p = rs.platform;
  fep_off_if_enabled(rs);
  const RowCells row23 = save_row(p, 23);
  at(p, 23, 1);
  put_char(p, '^');
  put_char(p, static_cast<KeyCode>(prefix + 64));
  start_timer(p, PREFIX_WAIT_MS);
  rs.current_key = 0;
  KeyCode k = 0;
  while (!poll_key(p, k)) {
    if (timer_expired(p)) break;
    idle(p, p.clock.timer_deadline);
  }
  rs.current_key = k;
  restore_row(p, 23, row23);
  fep_on_if_enabled(rs);
}

void control_key(RunState& rs, KeyCode k) {
  int entry = 0;
  for (int i = 1; i <= PREFIX_ENTRIES; ++i)
    if (rs.keys.prefix_keys[i] == k) entry = i;
  if (entry == 0) {
    run_slot(rs, k + 30);
    return;
  }
  await_second_key(rs, k);
  const int c = control_letter(rs.current_key);
  if (c == 0) return;  // time-out or a non-letter: it passes through
  run_slot(rs, prefix_base(entry) + c);
}

}  // namespace

int control_letter(KeyCode x) {
  if (x >= 128) return 0;
  return x & 0x1F;
}

Operation main_function(int f) { return table_entry(MAIN_TABLE, f); }
Operation field_function(int f) { return table_entry(FIELD_TABLE, f); }
Operation chooser_function(int f) { return table_entry(CHOOSER_TABLE, f); }

void run_slot(RunState& rs, int slot) {
  if (slot < 1 || slot > KEY_SLOTS) return;
  const int f = rs.keys.key_table[slot] & 0x7F;
  if (f == 0) return;
  Operation op = nullptr;
  switch (rs.keyboard_mode) {
    case KeyboardMode::input_line: op = main_function(f); break;
    case KeyboardMode::dialog_field: op = field_function(f); break;
    case KeyboardMode::chooser: op = chooser_function(f); break;
  }
  if (op) op(rs);
  rs.current_key = 0;
}

void dispatch_key(RunState& rs) {
  const KeyCode k = rs.current_key;
  if (k == 0) return;
  if (k < 32) {
    control_key(rs, k);
  } else if (k >= PF_FIRST && k <= PF_LAST) {
    // The terminal tells Shift with each key: the key in hand decides, not the last pass.
    track_shift(rs);
    int n = k - 0x8840;
    if (rs.screen.labels.shifted) n += 10;
    if (n <= 20) run_slot(rs, n);
  } else if (k >= EDIT_KEY_FIRST && k <= EDIT_KEY_LAST) {
    run_slot(rs, k - 0x8854 + 20);
  }
}

}  // namespace chat3
