#include "support/allow_list.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/console.h"

namespace chat3::test {
namespace {

constexpr uint8_t ESC = 0x1B;
constexpr size_t LONGEST_SEQUENCE = 40;  // no sequence the program sends is near this long
constexpr int DEFAULT = -1;              // a parameter left out

// How far one form reaches: complete (`length` bytes), still waiting for bytes, or refused.
struct Step {
  enum Kind { complete, incomplete, refused } kind;
  size_t length = 0;
  const char* why = "";
};

Step complete_form(size_t n) { return {Step::complete, n, ""}; }
Step refused_form(size_t n, const char* why) { return {Step::refused, n, why}; }
Step waiting() { return {Step::incomplete, 0, ""}; }

struct Csi {
  char prefix = 0;  // '?', '>', '<' or none
  std::vector<int> params;
  char final = 0;
};

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

// A count or position: left out means 1.
bool count_in(const Csi& c, int hi) {
  if (c.params.size() > 1) return false;
  return c.params.empty() || c.params[0] == DEFAULT || in_range(c.params[0], 1, hi);
}

bool one_of(const Csi& c, std::initializer_list<int> values, bool allow_default) {
  if (c.params.size() > 1) return false;
  if (c.params.empty() || c.params[0] == DEFAULT) return allow_default;
  return std::find(values.begin(), values.end(), c.params[0]) != values.end();
}

bool colour(int v) {
  return v == DEFAULT || v == 0 || in_range(v, 30, 37) || in_range(v, 40, 47) || in_range(v, 90, 97) ||
         in_range(v, 100, 107);
}

bool private_mode(int v) {
  static constexpr int MODES[] = {7, 25, 1000, 1002, 1004, 1006, 1049, 2004, 2026};
  return std::find(std::begin(MODES), std::end(MODES), v) != std::end(MODES);
}

bool plain_csi_allowed(const Csi& c) {
  const auto& p = c.params;
  switch (c.final) {
    case 'H': {
      if (p.size() > 2) return false;
      const int row = p.empty() || p[0] == DEFAULT ? 1 : p[0];
      const int col = p.size() < 2 || p[1] == DEFAULT ? 1 : p[1];
      return in_range(row, 1, SCREEN_ROWS) && in_range(col, 1, SCREEN_COLS);
    }
    case 'A': case 'B': case 'd': case 'S': case 'T': case 'L': case 'M':
      return count_in(c, SCREEN_ROWS);
    case 'C': case 'D': case 'G': case 'X':
      return count_in(c, SCREEN_COLS);
    case 'J': case 'K':
      return one_of(c, {0, 1, 2}, true);
    case 'm':
      return p.size() <= 8 && std::all_of(p.begin(), p.end(), colour);
    case 't':  // the title kept and put back
      return p.size() == 2 && (p[0] == 22 || p[0] == 23) && p[1] == 0;
    case 'r':
      if (p.empty()) return true;
      return p.size() == 2 && p[0] != DEFAULT && p[1] != DEFAULT && p[0] >= 1 && p[0] < p[1] && p[1] <= SCREEN_ROWS;
    default:
      return false;
  }
}

bool csi_allowed(const Csi& c) {
  switch (c.prefix) {
    case 0: return plain_csi_allowed(c);
    case '?':
      return (c.final == 'h' || c.final == 'l') && !c.params.empty() &&
             std::all_of(c.params.begin(), c.params.end(), private_mode);
    case '>':  // keyboard flags pushed
      return c.final == 'u' && c.params.size() == 1 && in_range(c.params[0], 0, 31);
    case '<':  // keyboard flags popped
      return c.final == 'u' && count_in(c, 99);
    default: return false;
  }
}

// ESC [ at `s`: parameters of digits and ';' after an optional prefix, then a final byte.
Step read_csi(std::string_view s) {
  size_t i = 2;
  Csi c;
  if (i < s.size() && (s[i] == '?' || s[i] == '>' || s[i] == '<' || s[i] == '=')) c.prefix = s[i++];
  int value = DEFAULT;
  int digits = 0;
  for (;; ++i) {
    if (i >= s.size()) return s.size() >= LONGEST_SEQUENCE ? refused_form(s.size(), "sequence too long") : waiting();
    if (i >= LONGEST_SEQUENCE) return refused_form(i, "sequence too long");
    const auto b = static_cast<uint8_t>(s[i]);
    if (b >= '0' && b <= '9') {
      if (++digits > 5) return refused_form(i + 1, "parameter too long");
      value = (value == DEFAULT ? 0 : value * 10) + (b - '0');
    } else if (b == ';') {
      c.params.push_back(value);
      value = DEFAULT;
      digits = 0;
    } else if (b >= 0x40 && b <= 0x7E) {
      if (value != DEFAULT || !c.params.empty()) c.params.push_back(value);
      c.final = static_cast<char>(b);
      return csi_allowed(c) ? complete_form(i + 1) : refused_form(i + 1, "control sequence not the program's");
    } else {
      // ':' sub-parameters, a second prefix, intermediates, or a byte that is no part of one.
      return refused_form(i + 1, "byte not allowed in a control sequence");
    }
  }
}

Step read_utf8(std::string_view s) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  int need;
  char32_t u;
  if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; u = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { need = 2; u = b0 & 0x0F; }
  else return refused_form(1, "not a UTF-8 character the screen shows");  // C1 byte, stray, 4-byte or overlong
  for (int k = 1; k <= need; ++k) {
    if (static_cast<size_t>(k) >= s.size()) return waiting();
    const auto b = static_cast<uint8_t>(s[k]);
    if ((b & 0xC0) != 0x80) return refused_form(k, "broken UTF-8");
    u = u << 6 | (b & 0x3F);
  }
  const bool drawable = u >= 0xA0 && (need == 1 || u >= 0x800) && !(u >= 0xD800 && u <= 0xF8FF) && u <= 0xFFFD;
  return drawable ? complete_form(need + 1) : refused_form(need + 1, "UTF-8 scalar the screen never shows");
}

Step read_sjis(std::string_view s) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 >= 0xA1 && b0 <= 0xDF) return complete_form(1);
  if (!((b0 >= 0x81 && b0 <= 0x9F) || (b0 >= 0xE0 && b0 <= 0xFC))) return refused_form(1, "not a Shift-JIS byte");
  if (s.size() < 2) return waiting();
  const auto b1 = static_cast<uint8_t>(s[1]);
  if ((b1 >= 0x40 && b1 <= 0x7E) || (b1 >= 0x80 && b1 <= 0xFC)) return complete_form(2);
  return refused_form(1, "Shift-JIS lead byte without a trail byte");
}

// Text inside a string: UTF-8 of characters only, no control, C1, bidi control or
// surrogate; `no_semicolon` where a ';' would start another field.
bool string_text_allowed(std::string_view s, bool no_semicolon) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F || (no_semicolon && b == ';')) return false;
      ++i;
      continue;
    }
    int need;
    char32_t u;
    if (b >= 0xC2 && b <= 0xDF) { need = 1; u = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { need = 2; u = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { need = 3; u = b & 0x07; }
    else return false;
    if (i + need >= s.size()) return false;
    for (int k = 1; k <= need; ++k) {
      const auto c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      u = u << 6 | (c & 0x3F);
    }
    if ((need == 2 && u < 0x800) || (need == 3 && u < 0x10000) || u > 0x10FFFF) return false;
    if (u <= 0x9F || u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
        (u >= 0x2066 && u <= 0x2069) || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF)
      return false;
    i += need + 1;
  }
  return true;
}

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The inside of an OSC string (between ESC ] and its end): a notification in one of the
// forms terminals read, or (title_allowed) the window title.
bool osc_allowed(std::string_view body, bool title_allowed) {
  if (title_allowed && starts(body, "2;")) return string_text_allowed(body.substr(2), false);
  if (starts(body, "9;")) return string_text_allowed(body.substr(2), false);
  if (starts(body, "99;i=1:d=0;")) return string_text_allowed(body.substr(11), false);
  if (starts(body, "99;i=1:d=1:p=body;")) return string_text_allowed(body.substr(18), false);
  if (starts(body, "777;notify;")) {
    body.remove_prefix(11);
    const size_t semi = body.find(';');
    return semi != std::string_view::npos && string_text_allowed(body.substr(0, semi), true) &&
           string_text_allowed(body.substr(semi + 1), false);
  }
  return false;
}

constexpr size_t LONGEST_STRING = 2048;  // a notice is cut to about 120 columns

// ESC ] ... ST at `s`; `bel`: BEL may end it instead (inside GNU screen's DCS).
Step read_osc(std::string_view s, bool title_allowed, bool bel) {
  for (size_t i = 2;; ++i) {
    if (i >= s.size()) return s.size() >= LONGEST_STRING ? refused_form(s.size(), "string too long") : waiting();
    if (i >= LONGEST_STRING) return refused_form(i, "string too long");
    const auto b = static_cast<uint8_t>(s[i]);
    if (bel && b == 0x07)
      return osc_allowed(s.substr(2, i - 2), title_allowed) ? complete_form(i + 1)
                                                           : refused_form(i + 1, "string not the program's");
    if (b != ESC && (b < 0x20 || b == 0x7F)) return refused_form(i + 1, "control inside a string");
    if (b != ESC) continue;
    if (i + 1 >= s.size()) return waiting();
    if (s[i + 1] != '\\' || bel) return refused_form(i + 2, "escape inside a string");
    return osc_allowed(s.substr(2, i - 2), title_allowed) ? complete_form(i + 2)
                                                         : refused_form(i + 2, "string not the program's");
  }
}

// What stands inside a multiplexer's wrapping: only notices, each whole.
bool wrapped_notices_allowed(std::string_view inner, bool bel) {
  if (inner.empty()) return false;
  while (!inner.empty()) {
    if (!starts(inner, "\x1b]")) return false;
    const Step st = read_osc(inner, false, bel);
    if (st.kind != Step::complete) return false;
    inner.remove_prefix(st.length);
  }
  return true;
}

// ESC P at `s`: tmux's passthrough (ESC P tmux; with every ESC inside doubled, ESC \) or
// GNU screen's (ESC P, an OSC ended by BEL, ESC \), holding a notice.
Step read_dcs(std::string_view s) {
  constexpr std::string_view TMUX = "\x1bPtmux;";
  const bool tmux = starts(s, TMUX);
  if (!tmux && s.size() < TMUX.size() && starts(TMUX, s)) return waiting();
  std::string inner;
  for (size_t i = tmux ? TMUX.size() : 2;; ++i) {
    if (i >= s.size()) return s.size() >= LONGEST_STRING ? refused_form(s.size(), "string too long") : waiting();
    if (i >= LONGEST_STRING) return refused_form(i, "string too long");
    const char c = s[i];
    if (c != '\x1b') {
      inner += c;
      continue;
    }
    if (i + 1 >= s.size()) return waiting();
    if (tmux && s[i + 1] == '\x1b') {
      inner += c;
      ++i;
      continue;
    }
    if (!tmux && s[i + 1] == ']' && inner.empty()) {
      inner += c;
      continue;
    }
    if (s[i + 1] != '\\') return refused_form(i + 2, "escape inside a passthrough");
    return wrapped_notices_allowed(inner, !tmux) ? complete_form(i + 2)
                                                 : refused_form(i + 2, "passthrough not the program's");
  }
}

Step read_form(const AllowList& list, std::string_view s) {
  const auto b = static_cast<uint8_t>(s[0]);
  if (b == ESC) {
    if (s.size() < 2) return waiting();
    if (s[1] == '[') return read_csi(s);
    if (s[1] == ']') return read_osc(s, true, false);
    if (s[1] == 'P') return read_dcs(s);
    return refused_form(2, "escape sequence not the program's");
  }
  if (b == '\r' || b == '\n' || b == 0x07 || b == 0x18) return complete_form(1);
  if (b < 0x20 || b == 0x7F) return refused_form(1, "control character");
  if (b < 0x7F) return complete_form(1);
  return list.sjis_output ? read_sjis(s) : read_utf8(s);
}

std::string describe(uint64_t offset, std::string_view bytes, const char* why) {
  std::string out = "offset " + std::to_string(offset) + ": " + why + ":";
  for (const char c : bytes.substr(0, 48)) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", static_cast<uint8_t>(c));
    out += hex;
  }
  if (bytes.size() > 48) out += " ...";
  return out;
}

}  // namespace

std::string allow_list_feed(AllowList& list, std::string_view bytes) {
  list.pending.append(bytes);
  std::string_view s = list.pending;
  std::string verdict;
  while (!s.empty()) {
    const Step step = read_form(list, s);
    if (step.kind == Step::incomplete) break;
    if (step.kind == Step::refused && verdict.empty())
      verdict = describe(list.pending_offset, s.substr(0, std::max<size_t>(step.length, 1)), step.why);
    const size_t n = std::max<size_t>(step.length, 1);
    s.remove_prefix(n);
    list.pending_offset += n;
  }
  list.pending.erase(0, list.pending.size() - s.size());
  return verdict;
}

std::string allow_list_finish(AllowList& list) {
  if (list.pending.empty()) return "";
  std::string verdict = describe(list.pending_offset, list.pending, "unfinished at the end");
  list.pending_offset += list.pending.size();
  list.pending.clear();
  return verdict;
}

}  // namespace chat3::test
