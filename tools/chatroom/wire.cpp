#include "wire.h"

#include <cerrno>

namespace chatroom {
namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;
enum State { DATA, AFTER_IAC, OPTION, SUB, SUB_IAC };

bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::string command(unsigned char verb, unsigned char option) {
  return std::string{char(IAC), char(verb), char(option)};
}

// What a chat service agrees to: binary and SGA both ways, its own echo.
bool we_will(unsigned char o) { return o == BINARY || o == SGA || o == ECHO; }
bool he_may(unsigned char o) { return o == BINARY || o == SGA; }

// One character through iconv; a character it cannot take becomes '?'.
std::string convert(iconv_t cd, std::string_view in) {
  if (cd == (iconv_t)-1) return std::string(in);
  char buf[16];
  char* src = const_cast<char*>(in.data());
  size_t in_left = in.size();
  char* dst = buf;
  size_t out_left = sizeof buf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &in_left, &dst, &out_left) == (size_t)-1) return "?";
  return std::string(buf, dst - buf);
}

std::string escaped(const Wire& w, const std::string& bytes) {
  if (!w.options.telnet) return bytes;
  std::string out;
  for (char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == IAC) out += char(IAC);
  }
  return out;
}

std::string verb_name(unsigned char v) {
  switch (v) {
    case WILL: return "WILL";
    case WONT: return "WONT";
    case DO: return "DO";
    default: return "DONT";
  }
}

// RFC 1143 without the queue: an answer to our own request is taken silently, a request is
// answered once. WILL and WONT are about chat3's side (him), DO and DONT about ours (us).
void negotiate(Wire& w, unsigned char verb, unsigned char o, std::string& reply, std::string& log) {
  log += "telnet from chat3: " + verb_name(verb) + " " + std::to_string(o) + "\n";
  const bool his = verb == WILL || verb == WONT;
  const bool on = verb == WILL || verb == DO;
  unsigned char& state = his ? w.him[o] : w.us[o];
  if (state == (on ? 2 : 0)) return;
  if (state == 1) {
    state = on ? 2 : 0;
    return;
  }
  const bool agree = on && (his ? he_may(o) : we_will(o));
  state = agree ? 2 : 0;
  reply += his ? command(agree ? DO : DONT, o) : command(agree ? WILL : WONT, o);
}

}  // namespace

Wire::~Wire() {
  if (to_wire != (iconv_t)-1) iconv_close(to_wire);
  if (from_wire != (iconv_t)-1) iconv_close(from_wire);
}

void wire_start(Wire& w, const WireOptions& o) {
  w.options = o;
  if (o.utf8) {
    w.to_wire = iconv_open("UTF-8", "CP932");
    w.from_wire = iconv_open("CP932", "UTF-8");
  }
}

std::string wire_greeting(Wire& w) {
  w.lead = 0;
  w.line_split = false;
  w.pending_in.clear();
  w.state = DATA;
  for (int i = 0; i < 256; ++i) w.us[i] = w.him[i] = 0;
  if (!w.options.telnet) return "";
  std::string out;
  for (unsigned char o : {BINARY, SGA, ECHO}) {
    w.us[o] = 1;
    out += command(WILL, o);
  }
  for (unsigned char o : {BINARY, TTYPE, NAWS}) {
    w.him[o] = 1;
    out += command(DO, o);
  }
  return out;
}

std::string wire_out(Wire& w, std::string_view sjis) {
  // A plain Shift-JIS line passes as it is: a flood must cost no more than a copy.
  if (!w.options.telnet && !w.options.utf8) return std::string(sjis);
  std::string out;
  for (char c : sjis) {
    const auto b = static_cast<unsigned char>(c);
    if (w.lead) {
      const std::string pair{w.lead, c};
      w.lead = 0;
      std::string bytes = w.options.utf8 ? convert(w.to_wire, pair) : pair;
      if (w.options.telnet && w.options.negotiate_mid_char && !w.line_split && bytes.size() > 1) {
        w.line_split = true;
        out += escaped(w, bytes.substr(0, 1)) + command(DO, TTYPE) + escaped(w, bytes.substr(1));
      } else {
        out += escaped(w, bytes);
      }
      continue;
    }
    if (is_lead(b)) {
      w.lead = c;
      continue;
    }
    if (c == '\n') w.line_split = false;
    const std::string one(1, c);
    out += escaped(w, w.options.utf8 && b >= 0x80 ? convert(w.to_wire, one) : one);
  }
  return out;
}

void wire_in(Wire& w, std::string_view raw, std::string& data, std::string& sjis, std::string& reply,
             std::string& log) {
  std::string plain;
  for (char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    if (!w.options.telnet) {
      plain += c;
      continue;
    }
    switch (w.state) {
      case DATA:
        if (b == IAC) w.state = AFTER_IAC;
        else plain += c;
        break;
      case AFTER_IAC:
        if (b == IAC) {
          plain += c;
          w.state = DATA;
        } else if (b >= WILL && b <= DONT) {
          w.command = b;
          w.state = OPTION;
        } else {
          w.state = b == SB ? SUB : DATA;
        }
        break;
      case OPTION:
        negotiate(w, w.command, b, reply, log);
        w.state = DATA;
        break;
      case SUB:
        if (b == IAC) w.state = SUB_IAC;
        break;
      case SUB_IAC:
        w.state = b == SE ? DATA : SUB;
        break;
    }
  }
  data += plain;
  if (!w.options.utf8) {
    sjis += plain;
    return;
  }
  // UTF-8 to Shift-JIS, a character cut at the end kept for the next bytes.
  w.pending_in += plain;
  char* src = w.pending_in.data();
  size_t in_left = w.pending_in.size();
  while (in_left > 0) {
    char buf[256];
    char* dst = buf;
    size_t out_left = sizeof buf;
    const size_t r = iconv(w.from_wire, &src, &in_left, &dst, &out_left);
    sjis.append(buf, dst - buf);
    if (r != (size_t)-1 || errno == E2BIG) continue;
    if (errno == EINVAL) break;  // cut short: the rest waits
    sjis += '?';
    ++src;
    --in_left;
  }
  w.pending_in.erase(0, w.pending_in.size() - in_left);
}

}  // namespace chatroom
