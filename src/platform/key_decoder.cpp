// Terminal input to key events: UTF-8 (or Shift-JIS) text, control bytes, pastes; the CSI and
// SS3 sequences are taken apart in key_sequences.cpp.
// Whatever the bytes, decoding never fails: what is not understood is dropped.
#include <array>
#include <string>

#include "platform/charset.h"
#include "platform/key_decoding.h"
#include "platform/keyboard.h"

namespace chat3 {

using namespace key_detail;

namespace {

constexpr size_t MAX_EVENTS = 4096;         // beyond this a flood of input is dropped
constexpr size_t MAX_SEQUENCE = 64;         // a longer CSI/SS3 is garbage

// Characters the code page holds under another code point than the one an input method
// tends to send.
char32_t cp932_alternative(char32_t u) {
  switch (u) {
    case 0x301C: return 0xFF5E;  // wave dash
    case 0x2016: return 0x2225;  // double vertical line
    case 0x2212: return 0xFF0D;  // minus sign
    case 0x00A2: return 0xFFE0;  // cent
    case 0x00A3: return 0xFFE1;  // pound
    case 0x00AC: return 0xFFE2;  // not
    case 0x2014: return 0x2015;  // em dash
    default: return 0;
  }
}

// A control byte as typed (raw mode: Ctrl-letter arrives as 1..26).
void emit_control(Keyboard& kb, uint8_t b, uint8_t extra_mods = 0) {
  if (b == 0x7F || b == 8) return emit_text(kb, 8, extra_mods);
  if (b == 9 || b == 13 || b == 27) return emit_text(kb, b, extra_mods);
  if (b == 0) return;
  const uint8_t mods = b <= 26 ? MOD_CTRL : 0;
  emit_text(kb, b, mods | extra_mods);
}

}  // namespace

namespace key_detail {

void push(Keyboard& kb, const InputEvent& ev) {
  if (kb.events.size() < MAX_EVENTS) kb.events.push_back(ev);
}

void emit_text(Keyboard& kb, KeyCode code, uint8_t mods) {
  InputEvent ev;
  ev.kind = InputEvent::text;
  ev.code = code;
  ev.mods = mods;
  push(kb, ev);
}

void emit_special(Keyboard& kb, int key, uint8_t mods) {
  InputEvent ev;
  ev.kind = InputEvent::special;
  ev.key = static_cast<uint8_t>(key);
  ev.mods = mods;
  push(kb, ev);
}

// Function key n (1..20). Shift+F1-F10 are PF11-PF20; F11-F20 stand for the shifted keys,
// and since PF11-PF20 deliver the same strings as PF1-PF10 they carry Shift.
void emit_function_key(Keyboard& kb, int n, uint8_t mods) {
  if (n < 1 || n > 20) return;
  if (n <= 10 && (mods & MOD_SHIFT)) n += 10;
  if (n > 10) mods |= MOD_SHIFT;
  emit_special(kb, PF1 + n - 1, mods);
}

void emit_unicode(Keyboard& kb, char32_t u, uint8_t mods) {
  if (u < 0x20 || u == 0x7F) return emit_control(kb, static_cast<uint8_t>(u), mods);
  uint16_t code = unicode_to_sjis(u);
  if (code == 0 && cp932_alternative(u) != 0) code = unicode_to_sjis(cp932_alternative(u));
  if (code == 0) {
    ++kb.bells;
    return;
  }
  emit_text(kb, code, mods);
}

}  // namespace key_detail

namespace {

// Length of the UTF-8 sequence a lead byte starts, 0 when it cannot start one.
int utf8_length(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Decodes the item at buf[i]. Returns the bytes used, 0 when the item is incomplete.
// `final`: no more bytes will come (the Escape timeout): an incomplete item is settled.
size_t decode_one(Keyboard& kb, std::string_view buf, size_t i, bool sjis, bool final) {
  const size_t n = buf.size();
  const auto at = [&](size_t k) { return static_cast<uint8_t>(buf[k]); };
  const uint8_t b = at(i);

  if (b == 0x1B) {
    if (i + 1 >= n) {
      if (!final) return 0;
      emit_text(kb, 27);
      return 1;
    }
    const uint8_t c = at(i + 1);
    if (c == '[') {
      // Linux console F1-F5: ESC [ [ A..E
      if (i + 2 < n && at(i + 2) == '[') {
        if (i + 3 >= n) return final ? n - i : 0;
        const uint8_t k = at(i + 3);
        if (k >= 'A' && k <= 'E') emit_function_key(kb, 1 + k - 'A', 0);
        return 4;
      }
      // Legacy X10 mouse report: ESC [ M and three bytes.
      if (i + 2 < n && at(i + 2) == 'M') {
        if (i + 6 > n) return final ? n - i : 0;
        return 6;
      }
      size_t j = i + 2;
      while (j < n && at(j) >= 0x20 && at(j) <= 0x3F) ++j;
      if (j >= n) return final ? n - i : 0;
      if (at(j) >= 0x40 && at(j) <= 0x7E) {
        // Longer than any key: garbage, dropped whole however the reads cut it.
        if (j - i <= MAX_SEQUENCE) decode_csi(kb, buf.substr(i + 2, j - i - 2), static_cast<char>(at(j)));
        return j - i + 1;
      }
      return j - i;  // broken by a control or high byte: drop what came so far
    }
    if (c == 'O') {
      size_t j = i + 2;
      int mod = 0;
      while (j < n && at(j) >= '0' && at(j) <= '9' && j - i < 6) mod = mod * 10 + (at(j++) - '0');
      if (j >= n) {
        if (!final) return 0;
        if (j == i + 2) {  // Escape, then an 'O' typed
          emit_text(kb, 27);
          return 1;
        }
        return n - i;
      }
      if (at(j) >= 0x40 && at(j) <= 0x7E) {
        decode_ss3(kb, mod == 0 ? 1 : mod, static_cast<char>(at(j)));
        return j - i + 1;
      }
      return j - i;
    }
    if (c == ']' || c == 'P' || c == '_' || c == '^') {
      // A string reply from the terminal, up to BEL or ESC backslash.
      for (size_t j = i + 2; j < n; ++j) {
        if (at(j) == 7) return j - i + 1;
        if (at(j) == 0x1B && j + 1 < n && at(j + 1) == '\\') return j - i + 2;
      }
      return final ? n - i : 0;
    }
    // Escape followed by anything else: the Escape key, then that key.
    emit_text(kb, 27);
    return 1;
  }

  if (b < 0x20 || b == 0x7F) {
    emit_control(kb, b);
    return 1;
  }
  if (b < 0x80) {
    emit_text(kb, b);
    return 1;
  }

  if (sjis) {
    if (is_lead_byte(b)) {
      if (i + 1 >= n) return final ? 1 : 0;
      const uint8_t t = at(i + 1);
      if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
        emit_text(kb, static_cast<KeyCode>(b << 8 | t));
        return 2;
      }
      return 1;  // a lead byte without a trail byte: dropped
    }
    if (b >= 0xA1 && b <= 0xDF) emit_text(kb, b);
    return 1;
  }

  const int len = utf8_length(b);
  if (len == 0) return 1;  // not a UTF-8 lead byte: dropped
  if (i + len > n) {
    for (size_t k = i + 1; k < n; ++k)
      if ((at(k) & 0xC0) != 0x80) return 1;  // broken early: drop the lead byte
    return final ? n - i : 0;
  }
  char32_t u = b & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) {
    const uint8_t t = at(i + k);
    if ((t & 0xC0) != 0x80) return 1;
    u = u << 6 | (t & 0x3F);
  }
  const bool overlong = (len == 3 && u < 0x800) || (len == 4 && u < 0x10000);
  if (overlong || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return len;
  emit_unicode(kb, u, 0);
  return len;
}

constexpr std::string_view PASTE_END = "\x1b[201~";

void paste_byte(Keyboard& kb, char b) {
  if (kb.paste_text.size() < PASTE_BYTES) kb.paste_text += b;
  else kb.paste_overflow = true;
}

// One item of a paste at buf[i], as decode_one: the end mark, a line end, a dropped control or
// sequence, or a character kept as text.
size_t decode_pasted(Keyboard& kb, std::string_view buf, size_t i, bool sjis, bool final) {
  const uint8_t b = static_cast<uint8_t>(buf[i]);
  const bool after_cr = kb.paste_cr;
  kb.paste_cr = false;
  if (b == 0x1B) {
    const std::string_view rest = buf.substr(i);
    if (rest.substr(0, PASTE_END.size()) == PASTE_END) {
      kb.pasting = false;
      if (kb.paste_overflow || kb.pastes.size() >= MAX_EVENTS) ++kb.pastes_cut;
      kb.paste_overflow = false;
      if (kb.pastes.size() < MAX_EVENTS) {
        kb.pastes.push_back(std::move(kb.paste_text));
        InputEvent ev;
        ev.kind = InputEvent::paste;
        push(kb, ev);
      }
      kb.paste_text.clear();
      return PASTE_END.size();
    }
    if (rest.size() < PASTE_END.size() && PASTE_END.substr(0, rest.size()) == rest && !final) {
      kb.paste_cr = after_cr;
      return 0;
    }
    // Any other sequence in the text: dropped as the keys would drop it, nothing of it kept.
    const size_t events = kb.events.size();
    const size_t used = decode_one(kb, buf, i, sjis, final);
    if (used == 0) kb.paste_cr = after_cr;
    while (kb.events.size() > events) kb.events.pop_back();
    return used;
  }
  if (b == '\r' || b == '\n') {
    if (!(b == '\n' && after_cr)) paste_byte(kb, '\n');
    kb.paste_cr = b == '\r';
    return 1;
  }
  if (b < 0x20 || b == 0x7F) return 1;
  const size_t events = kb.events.size();
  const size_t used = decode_one(kb, buf, i, sjis, final);
  if (used == 0) kb.paste_cr = after_cr;
  while (kb.events.size() > events) {
    const InputEvent& ev = kb.events[events];
    if (ev.kind == InputEvent::text && ev.code >= 0x20 && ev.code != 0x7F) {
      if (ev.code > 0xFF) paste_byte(kb, static_cast<char>(ev.code >> 8));
      paste_byte(kb, static_cast<char>(ev.code & 0xFF));
    }
    kb.events.erase(kb.events.begin() + static_cast<std::ptrdiff_t>(events));
  }
  return used;
}

// What an unfinished sequence needs of itself while the rest is awaited: a CSI longer than any
// key only enough to know that; a string reply, dropped whole, only its introducer and its
// last byte (an Escape there may begin the terminator).
void shorten_unfinished(std::string& s) {
  if (s.size() < 2 || s[0] != 0x1B) return;
  const char c = s[1];
  if (c == '[' && s.size() > MAX_SEQUENCE + 2) s.resize(MAX_SEQUENCE + 2);
  if ((c == ']' || c == 'P' || c == '_' || c == '^') && s.size() > 3) s.erase(2, s.size() - 3);
}

void decode_buffer(Keyboard& kb, std::string buf, int64_t now_ms, bool sjis, bool final) {
  const bool was_waiting = !kb.undecoded.empty();
  size_t i = 0;
  while (i < buf.size()) {
    const size_t used = kb.pasting ? decode_pasted(kb, buf, i, sjis, final) : decode_one(kb, buf, i, sjis, final);
    if (used == 0) break;
    i += used;
  }
  kb.undecoded = buf.substr(i);
  shorten_unfinished(kb.undecoded);
  if (kb.undecoded.empty()) kb.undecoded_since = -1;
  else if (i > 0 || !was_waiting) kb.undecoded_since = now_ms;
}

}  // namespace

void decode_terminal_input(Keyboard& kb, std::string_view bytes, int64_t now_ms, bool sjis_terminal) {
  if (bytes.empty()) return;
  decode_buffer(kb, kb.undecoded + std::string(bytes), now_ms, sjis_terminal, false);
}

void decode_timeout(Keyboard& kb, int64_t now_ms) {
  if (kb.undecoded.empty() || now_ms - kb.undecoded_since < ESCAPE_TIMEOUT_MS) return;
  std::string buf;
  buf.swap(kb.undecoded);
  kb.undecoded_since = -1;
  // The terminal does not say which codeset a stray byte is in; a lone high byte is
  // dropped either way.
  decode_buffer(kb, std::move(buf), now_ms, false, true);
}

int64_t decode_deadline(const Keyboard& kb) {
  return kb.undecoded.empty() ? -1 : kb.undecoded_since + ESCAPE_TIMEOUT_MS;
}

}  // namespace chat3
