// Keys: the pushed key, type-ahead, the terminal's keys decoded, and the byte strings
// the special keys deliver.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"

namespace chat3 {

struct Platform;

enum SpecialKey : uint8_t {
  PF1 = 0,  // PF1..PF20 are 0..19
  PGUP = 20, PGDOW, INS, DEL, CSUP, CSDOW, CSLEF, CSRIG, HOME, END, EXEC,
  SPECIAL_KEY_COUNT = 31,
};
constexpr int KEY_STRING_BYTES = 20;
using KeyTable = std::array<uint8_t, SPECIAL_KEY_COUNT * KEY_STRING_BYTES>;  // 620 bytes, NUL-padded

// The name of a special key as assign_keys spells it ("PF1", "PGUP", ...).
std::string_view special_key_name(int key);

enum KeyMods : uint8_t { MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4 };

// One decoded input event from the terminal.
struct InputEvent {
  enum Kind : uint8_t { none, text, special, mouse, focus, modifiers, paste } kind = none;  // paste: Keyboard::pastes
  KeyCode code = 0;   // text: the Shift-JIS character code
  uint8_t key = 0;    // special: SpecialKey
  uint8_t mods = 0;   // KeyMods
  // mouse: cell position (1-based), button 0 left 1 middle 2 right, press / release / motion
  int row = 0, col = 0, button = 0;
  bool press = false, release = false, motion = false;
};

// Whether the terminal says its window has the focus; unknown until it reports.
enum TerminalFocus : uint8_t { FOCUS_UNKNOWN, FOCUS_IN, FOCUS_OUT };

struct Keyboard {
  KeyCode pushed = 0;
  std::string typeahead;  // at most 80 bytes waiting
  KeyTable table{};
  std::string delivering;  // bytes of a special key still to hand out
  uint8_t delivering_mods = 0;
  std::deque<InputEvent> events;  // decoded, not yet taken
  std::string undecoded;          // bytes of an incomplete sequence
  int64_t undecoded_since = -1;   // when the incomplete sequence began (lone Escape timeout)
  bool shift = false, ctrl = false;           // as shift_down / ctrl_down report
  bool shift_held = false, ctrl_held = false; // real state, where the terminal reports it
  bool announced = false;  // a Shift key was announced, deliver it on the next poll
  bool kitty = false;      // the terminal reports modifier presses and releases
  int bells = 0;           // typed characters the code page cannot hold, to ring for
  uint8_t focus = FOCUS_UNKNOWN;  // TerminalFocus, from the terminal's focus reports
  bool terminal = false;       // the terminal was started: keys come from it
  // Bracketed paste: the text of each finished paste (Shift-JIS, lines apart by LF, no other
  // control), one for each paste event; the one poll_key last handed out as PASTE_KEY.
  bool pasting = false;
  bool paste_cr = false;  // the last pasted byte was CR: an LF after it ends no second line
  std::string paste_text;
  bool paste_overflow = false;  // the paste under way has had bytes beyond PASTE_BYTES
  int pastes_cut = 0;           // finished pastes that lost bytes, not yet told
  std::deque<std::string> pastes;
  std::string taken_paste;
  bool plain_console = false;  // the terminal shows its own screen until the next key is read
};

// The table the platform holds before the program assigns anything: the cursor keys give
// their control codes (up 30, down 31, left 29, right 28), Delete 127, Enter-like EXEC 13.
KeyTable default_key_table();
// The string a special key delivers (up to 20 bytes, NUL-padded in the table).
std::string key_string(const Keyboard& kb, int key);

// The key poll_key gives for a paste: a code no character and no key string has.
constexpr KeyCode PASTE_KEY = 0x889E;
constexpr size_t PASTE_BYTES = 16384;  // what one paste keeps; the rest is dropped

bool poll_key(Platform& p, KeyCode& key);  // never waits
// As poll_key, from what was already taken from the terminal: no look at it.
bool take_queued_key(Platform& p, KeyCode& key);
// The text of the paste whose PASTE_KEY poll_key gave last; emptied.
std::string take_paste(Platform& p);
// A paste the program hands itself, taken before any key.
void queue_paste(Platform& p, std::string_view text);
void push_key(Platform& p, KeyCode code);
void type_ahead(Platform& p, std::string_view text);
bool assign_keys(Platform& p, std::string_view items);  // false: unknown symbol (pending error)
KeyTable save_key_table(const Platform& p);
void restore_key_table(Platform& p, const KeyTable& table);
bool ctrl_down(Platform& p);
bool shift_down(Platform& p);
// The key is down right now. Only a terminal that reports releases can tell; elsewhere
// shift_down / ctrl_down keep the last key's modifiers until the next key, so a wait that
// lasts while a modifier is held would never end there.
bool shift_key_held(Platform& p);
bool ctrl_key_held(Platform& p);

// Turns terminal bytes into events; incomplete sequences stay in kb.undecoded.
// now_ms decides when a lone Escape is a key. Exposed for tests.
void decode_terminal_input(Keyboard& kb, std::string_view bytes, int64_t now_ms, bool sjis_terminal);
void decode_timeout(Keyboard& kb, int64_t now_ms);
constexpr int ESCAPE_TIMEOUT_MS = 25;
// When an incomplete sequence turns into keys, or -1.
int64_t decode_deadline(const Keyboard& kb);

// Reads what the terminal has without waiting, decodes it and hands mouse reports to the
// mouse. poll_key and the idle wait call it.
void take_terminal_input(Platform& p);

// Mouse, in pixels: 8 per cell.
struct Mouse {
  bool present = false, initialised = false, visible = false;
  int x = 0, y = 0;            // pixel position
  int reported_x = 0, reported_y = 0;  // position last handed out by mouse_motion
  int left_count = 0, right_count = 0;  // presses since last asked
  bool left_down = false, right_down = false;
  bool left_up_seen = false, right_up_seen = false;
  int64_t left_at = -1, right_at = -1;  // a press not yet counted: when it happened
  int ratio = 8, min_y = 0, max_y = 24 * 8;
  bool reporting = false;          // the terminal is to report the mouse
  bool reporting_pending = false;  // ... but has not been told yet
};
// A press is counted once this long has passed without the other button, or at once
// together with the other button's press: both buttons pressed within it count as
// pressed together.
constexpr int DOUBLE_PRESS_MS = 200;

// A decoded mouse report (InputEvent::mouse) at time now_ms.
void mouse_report(Platform& p, const InputEvent& ev, int64_t now_ms);
// Counts presses whose double-press time has passed.
void mouse_settle(Platform& p, int64_t now_ms);
// When a held-back press will be counted, or -1.
int64_t mouse_deadline(const Mouse& m);

bool mouse_present(Platform& p);
bool mouse_init(Platform& p);  // false with the pending error set
void mouse_end(Platform& p);
// The terminal reports the mouse only while it is in use; the switch waits for the end of a
// frame the terminal has only partly taken.
void mouse_reporting(Platform& p, bool on);
void send_mouse_reporting(Platform& p);  // the waiting switch, once no frame is part-sent
void mouse_show(Platform& p);
void mouse_hide(Platform& p);
void mouse_move_to(Platform& p, int x, int y);
std::pair<int, int> mouse_motion(Platform& p);
int left_presses(Platform& p);
int right_presses(Platform& p);
bool left_released(Platform& p);
bool right_released(Platform& p);
void mouse_ratio(Platform& p, int n);
void mouse_vertical_range(Platform& p, int min, int max);
// The pointer position in pixels, and whether a button is held now.
std::pair<int, int> mouse_position(Platform& p);
bool left_held(Platform& p);
bool right_held(Platform& p);

}  // namespace chat3
