// xterm CSI and SS3 key sequences with their modifiers, the kitty keyboard protocol and SGR
// mouse reports, as key events.
#include <array>
#include <string>

#include "platform/key_decoding.h"
#include "platform/keyboard.h"

namespace chat3 {

using namespace key_detail;

namespace {

// Modifier parameter of xterm and kitty: 1 + bits (shift 1, alt 2, ctrl 4).
uint8_t key_mods(int param) {
  const int bits = param > 0 ? param - 1 : 0;
  // The parameter's bits are in another order than KeyMods (alt 2 and ctrl 4 there, MOD_CTRL 2 and
  // MOD_ALT 4 here), so each is translated by itself. Parameter 6 gives bits 5, Shift and Ctrl,
  // which comes out as 3.
  uint8_t m = 0;
  if (bits & 1) m |= MOD_SHIFT;
  if (bits & 2) m |= MOD_ALT;
  if (bits & 4) m |= MOD_CTRL;
  return m;
}

// Kitty keyboard protocol key numbers.
constexpr int KITTY_F13 = 57376, KITTY_F20 = 57383;
constexpr int KITTY_KP_0 = 57399, KITTY_KP_9 = 57408;
constexpr int KITTY_LEFT_SHIFT = 57441, KITTY_LEFT_CONTROL = 57442;
constexpr int KITTY_RIGHT_SHIFT = 57447, KITTY_RIGHT_CONTROL = 57448;
// This range encloses the key numbers above, so a test against it has to come after theirs.
constexpr int KITTY_PRIVATE_FIRST = 57344, KITTY_PRIVATE_LAST = 63743;

// Parameters "a:b;c;d:e" as numbers, missing ones -1.
struct Params {
  std::array<std::array<int, 4>, 4> v{};
  int count = 0;
  char marker = 0;  // '<', '?', '>', '=' before the numbers

  // The fallback covers a field beyond count and a number left out, but a written 0 comes back as
  // 0. Only field is checked against count; sub must be 0 to 3.
  int get(int field, int sub, int fallback) const {
    if (field >= count) return fallback;
    const int x = v[field][sub];
    return x < 0 ? fallback : x;
  }
};

Params parse_params(std::string_view s) {
  Params p;
  for (auto& f : p.v) f.fill(-1);
  if (!s.empty() && (s[0] == '<' || s[0] == '?' || s[0] == '>' || s[0] == '=')) {
    p.marker = s[0];
    s.remove_prefix(1);
  }
  if (s.empty()) return p;
  int field = 0, sub = 0;
  p.count = 1;
  for (char c : s) {
    if (c == ';') {
      // A fifth field ends the parsing, so field never indexes past the array and count stops at
      // 4.
      if (++field >= 4) break;
      p.count = field + 1;
      sub = 0;
    } else if (c == ':') {
      if (++sub >= 4) sub = 3;
    } else if (c >= '0' && c <= '9') {
      int& x = p.v[field][sub];
      x = (x < 0 ? 0 : x);
      // Once a number has six digits the rest are dropped, so it cannot overflow: 1234567 is kept
      // as 123456.
      if (x < 100000) x = x * 10 + (c - '0');
    }
  }
  return p;
}

void decode_mouse(Keyboard& kb, const Params& p, char final) {
  const int b = p.get(0, 0, 0);
  // Tested before the button bits, since a wheel report would otherwise pass for an ordinary
  // button.
  if (b & 64) return;  // wheel: the mouse of this system has none
  InputEvent ev;
  ev.kind = InputEvent::mouse;
  ev.col = std::max(1, p.get(1, 0, 1));
  ev.row = std::max(1, p.get(2, 0, 1));
  // The low two bits give the button, and 3 means none. A report with b = 35 is thus motion (32)
  // with button -1, neither press nor release unless the final is m.
  const int button = b & 3;
  ev.button = button == 3 ? -1 : button;
  ev.motion = (b & 32) != 0;
  ev.press = final == 'M' && !ev.motion && button != 3;
  ev.release = final == 'm';
  push(kb, ev);
}

// CSI <number> ; <mods> u (kitty) and CSI 27 ; <mods> ; <number> ~ (xterm modifyOtherKeys).
void decode_key_number(Keyboard& kb, int key, int mod_param, int event, const Params& p, int text_field) {
  // Shift and Ctrl themselves queue no event, they only set the held state that shift_down and
  // ctrl_down read. This must precede the test that drops releases, or a held flag would never
  // clear.
  if (key == KITTY_LEFT_SHIFT || key == KITTY_RIGHT_SHIFT) {
    kb.shift_held = event != 3;
    return;
  }
  if (key == KITTY_LEFT_CONTROL || key == KITTY_RIGHT_CONTROL) {
    kb.ctrl_held = event != 3;
    return;
  }
  if (event == 3) return;  // releases of ordinary keys mean nothing here
  const uint8_t mods = key_mods(mod_param);
  switch (key) {
    case 13: case 57414: return emit_text(kb, 13, mods);
    case 9: return emit_text(kb, 9, mods);
    case 127: case 8: return emit_text(kb, 8, mods);
    case 27: return emit_text(kb, 27, mods);
    case 57417: return emit_special(kb, CSLEF, mods);
    case 57418: return emit_special(kb, CSRIG, mods);
    case 57419: return emit_special(kb, CSUP, mods);
    case 57420: return emit_special(kb, CSDOW, mods);
    case 57421: return emit_special(kb, PGUP, mods);
    case 57422: return emit_special(kb, PGDOW, mods);
    case 57423: return emit_special(kb, HOME, mods);
    case 57424: return emit_special(kb, END, mods);
    case 57425: return emit_special(kb, INS, mods);
    case 57426: return emit_special(kb, DEL, mods);
    default: break;
  }
  if (key >= KITTY_F13 && key <= KITTY_F20) return emit_function_key(kb, 13 + key - KITTY_F13, mods);
  // Keypad digits lose Shift, so they are not announced as shifted keys: 57404 is plain '5'.
  if (key >= KITTY_KP_0 && key <= KITTY_KP_9) return emit_text(kb, '0' + key - KITTY_KP_0, mods & ~MOD_SHIFT);
  if (key >= 57409 && key <= 57415) {
    // Indexed by distance from 57409. The \r only keeps the later '=' in its place, as the switch
    // above has already taken 57414.
    static constexpr char KP[] = "./*-+\r=";
    return emit_text(kb, static_cast<uint8_t>(KP[key - 57409]), 0);
  }
  if (key >= KITTY_PRIVATE_FIRST && key <= KITTY_PRIVATE_LAST) return;  // other keys of no use here
  if (key < 32 || key > 0x10FFFF) return;
  if (mods & MOD_CTRL) {
    // Ctrl with a letter or one of @ [ \ ] ^ _ is the control code the byte would be.
    const int base = (key >= 'a' && key <= 'z') ? key - 32 : key;
    // Ctrl+a is 97, folded to 65, and 65 & 0x1F is 1. Shift is dropped here; Ctrl with a key
    // outside this range goes on below as plain text without Ctrl.
    if (base >= '@' && base <= '_') return emit_text(kb, static_cast<KeyCode>(base & 0x1F), MOD_CTRL);
  }
  const uint8_t text_mods = mods & MOD_SHIFT;
  // Text sent along with the key wins over the key number, and may be up to four characters; the
  // first missing or zero entry ends it. A negative text_field means the sequence has no such
  // field.
  if (text_field >= 0 && p.get(text_field, 0, -1) > 0) {
    for (int sub = 0; sub < 4 && p.v[text_field][sub] > 0; ++sub) emit_unicode(kb, p.v[text_field][sub], text_mods);
    return;
  }
  char32_t u = static_cast<char32_t>(key);
  // The key number names the unshifted letter, so Shift+a arrives as 97 and is raised to 65.
  if ((mods & MOD_SHIFT) && u >= 'a' && u <= 'z') u -= 32;
  emit_unicode(kb, u, text_mods);
}

void decode_tilde(Keyboard& kb, const Params& p) {
  const int n = p.get(0, 0, 0);
  // The start of a bracketed paste: leftovers of an earlier one are cleared so that the new text
  // starts empty.
  if (n == 200) {
    kb.pasting = true;
    kb.paste_cr = false;
    kb.paste_text.clear();
    return;
  }
  const uint8_t mods = key_mods(p.get(1, 0, 1));
  switch (n) {
    case 1: case 7: return emit_special(kb, HOME, mods);
    case 2: return emit_special(kb, INS, mods);
    case 3: return emit_special(kb, DEL, mods);
    case 4: case 8: return emit_special(kb, END, mods);
    case 5: return emit_special(kb, PGUP, mods);
    case 6: return emit_special(kb, PGDOW, mods);
    // Here the key is the third field and the modifiers the second: 27;5;97 is Ctrl+a and gives
    // code 1. The event is fixed at 1, a press, because decode_csi has already dropped releases
    // with this final.
    case 27: return decode_key_number(kb, p.get(2, 0, 0), p.get(1, 0, 1), 1, p, -1);
    default: break;
  }
  // The numbers have gaps at 16, 22, 27 and 30, hence a table: 15 is F5 but 17 is F6.
  static constexpr int FKEY_NUMBERS[20] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                           23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 20; ++i)
    if (FKEY_NUMBERS[i] == n) return emit_function_key(kb, i + 1, mods);
  // 201 outside a paste and anything else: nothing.
}

// The arrows, Home and End: the same finals after CSI and after SS3.
bool emit_cursor_key(Keyboard& kb, char final, uint8_t mods) {
  // False leaves the final to the caller, which then tries those peculiar to CSI or SS3.
  switch (final) {
    case 'A': emit_special(kb, CSUP, mods); return true;
    case 'B': emit_special(kb, CSDOW, mods); return true;
    case 'C': emit_special(kb, CSRIG, mods); return true;
    case 'D': emit_special(kb, CSLEF, mods); return true;
    case 'H': emit_special(kb, HOME, mods); return true;
    case 'F': emit_special(kb, END, mods); return true;
    default: return false;
  }
}

}  // namespace

void key_detail::decode_csi(Keyboard& kb, std::string_view params, char final) {
  const Params p = parse_params(params);
  if (p.marker == '<') {
    if (final == 'M' || final == 'm') decode_mouse(kb, p, final);
    return;
  }
  if (p.marker != 0) return;  // replies to queries
  const uint8_t mods = key_mods(p.get(1, 0, 1));
  const int event = p.get(1, 1, 1);
  // The event type follows the modifiers after a colon, so 1;2:3 with final A is the release of
  // Shift+Up and is dropped. Final u passes, because decode_key_number needs the releases of Shift
  // and Ctrl.
  if (event == 3 && final != 'u') return;
  if (emit_cursor_key(kb, final, mods)) return;
  switch (final) {
    case 'P': return emit_function_key(kb, 1, mods);
    case 'Q': return emit_function_key(kb, 2, mods);
    case 'R':
      // CSI row ; col R is a cursor position report, CSI 1 ; mods R is F3.
      if (p.count >= 2 && p.get(0, 0, 1) != 1) return;
      return emit_function_key(kb, 3, mods);
    case 'S': return emit_function_key(kb, 4, mods);
    // Back-tab carries its Shift in the final itself, so the parameters are ignored.
    case 'Z': return emit_text(kb, 9, MOD_SHIFT);
    case 'I': if (p.count == 0) kb.focus = FOCUS_IN; return;  // focus reports: CSI I, CSI O
    case 'O': if (p.count == 0) kb.focus = FOCUS_OUT; return;
    case '~': return decode_tilde(kb, p);
    case 'u': return decode_key_number(kb, p.get(0, 0, 0), p.get(1, 0, 1), event, p, 2);
    default: return;  // keypad 5 and the rest
  }
}

void key_detail::decode_ss3(Keyboard& kb, int mod_param, char final) {
  const uint8_t mods = key_mods(mod_param);
  if (emit_cursor_key(kb, final, mods)) return;
  switch (final) {
    // The four finals are consecutive letters, so R gives 1 + 2, F3.
    case 'P': case 'Q': case 'R': case 'S': return emit_function_key(kb, 1 + final - 'P', mods);
    case 'M': return emit_text(kb, 13);
    case 'X': return emit_text(kb, '=');
    default: break;
  }
  if (final >= 'j' && final <= 'y') {  // application keypad
    // One character for each letter from j to y: s is the tenth, '3'. Modifiers are not passed on.
    static constexpr char KP[] = "*+,-./0123456789";
    emit_text(kb, static_cast<uint8_t>(KP[final - 'j']));
  }
}

}  // namespace chat3
