// Key codes to slots: control keys, two-stroke sequences, PF keys and the editing keys.
#include "keys/key_table.h"

#include "screen/geometry.h"
#include "screen/labels.h"
#include "screen/popups.h"
#include "screen/serving.h"

namespace chat3 {
namespace {

// The second key of a two-stroke sequence, with '^' and the prefix letter on the input line's
// second row meanwhile.
void await_second_key(Screen& screen, KeyCode prefix) {
  Platform& p = screen.platform;
  fep_off_if_enabled(screen);
  const int row = input_row(p) + 1;
  const RowCells saved = save_row(p, row);
  at(p, row, 1);
  put_char(p, '^');
  put_char(p, static_cast<KeyCode>(prefix + 64));
  start_timer(p, PREFIX_WAIT_MS);
  screen.state.current_key = 0;
  KeyCode k = 0;
  while (!poll_key(p, k)) {
    if (timer_expired(p)) break;
    serve_and_wait(screen, {}, Deadline::at(p.clock.timer_deadline));
  }
  screen.state.current_key = k;
  restore_row(p, row, saved);
  fep_on_if_enabled(screen);
}

int control_key_slot(const KeyState& keys, Screen& screen, KeyCode k) {
  int entry = 0;
  for (int i = 1; i <= PREFIX_ENTRIES; ++i)
    if (keys.prefix_keys[i] == k) entry = i;
  if (entry == 0) return k + 30;
  await_second_key(screen, k);
  const int c = control_letter(screen.state.current_key);
  if (c == 0) return 0;  // time-out or a non-letter: it passes through
  return prefix_base(entry) + c;
}

}  // namespace

int control_letter(KeyCode x) {
  if (x >= 128) return 0;
  return x & 0x1F;
}

int key_slot(const KeyState& keys, Screen& screen) {
  const KeyCode k = screen.state.current_key;
  if (k == 0) return 0;
  if (k < 32) return control_key_slot(keys, screen, k);
  if (k >= PF_FIRST && k <= PF_LAST) {
    // The terminal tells Shift with each key: the key in hand decides, not the last pass.
    track_shift(screen);
    int n = k - 0x8840;
    if (screen.state.labels.shifted) n += 10;
    return n <= 20 ? n : 0;
  }
  if (k >= EDIT_KEY_FIRST && k <= EDIT_KEY_LAST) return k - 0x8854 + 20;
  return 0;
}

}  // namespace chat3
