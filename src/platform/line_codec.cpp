#include "platform/line_codec.h"

#include <algorithm>

#include "platform/machine.h"

namespace chat3 {

namespace {

constexpr std::string_view TCP_PREFIX = "tcp:";
constexpr std::string_view TELNET_PREFIX = "telnet:";
constexpr std::string_view EXEC_PREFIX = "exec:";
constexpr int RAW_CHUNK = 512;
// Reads one call may make that bring nothing converted (negotiation only): a service that
// sends nothing else must not hold the program in one read.
constexpr int MOST_EMPTY_READS = 8;
constexpr size_t OUTBOUND_LIMIT = 4096;
// Room beyond it kept for answers to the service's negotiation, so that typed text waiting
// for a slow service never crowds them out.
constexpr size_t ANSWER_ROOM = 1024;
// One Shift-JIS byte may become three on the wire: a half-width katakana in UTF-8, or a
// byte 0xFF doubled by telnet with room to spare.
constexpr size_t MOST_WIRE_BYTES_PER_BYTE = 3;

bool valid_port(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= 65535;
}

}  // namespace

LineAddress parse_line_address(std::string_view name) {
  LineAddress a;
  a.name = std::string(name);
  std::string_view rest;
  if (name.substr(0, TCP_PREFIX.size()) == TCP_PREFIX) {
    a.kind = LineKind::tcp;
    rest = name.substr(TCP_PREFIX.size());
  } else if (name.substr(0, TELNET_PREFIX.size()) == TELNET_PREFIX) {
    a.kind = LineKind::telnet;
    rest = name.substr(TELNET_PREFIX.size());
  } else if (name.substr(0, EXEC_PREFIX.size()) == EXEC_PREFIX) {
    a.kind = LineKind::exec;
    a.command = std::string(name.substr(EXEC_PREFIX.size()));
    a.valid = a.command.find_first_not_of(" \t") != std::string::npos;
    return a;
  } else {
    a.device = std::string(name);
    return a;
  }
  std::string_view host, port;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close != std::string_view::npos && close + 1 < rest.size() && rest[close + 1] == ':') {
      host = rest.substr(1, close - 1);
      port = rest.substr(close + 2);
    }
  } else if (const size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) host = {};  // a bare IPv6 address needs brackets
  }
  a.host = std::string(host);
  a.port = std::string(port);
  a.valid = !host.empty() && valid_port(port);
  return a;
}

std::string address_text(const LineAddress& a) {
  if (a.kind == LineKind::device) return a.device;
  if (a.kind == LineKind::exec) return a.name;
  if (!a.valid) return a.name;
  const bool v6 = a.host.find(':') != std::string::npos;
  return (v6 ? "[" + a.host + "]" : a.host) + ":" + a.port;
}

void codec_begin(LineCodec& c, LineKind kind, LineCharset charset) {
  codec_end(c);
  c.kind = kind;
  c.charset = charset;
  if (kind == LineKind::telnet) telnet_begin(c.telnet, c.outbound);
}

void codec_end(LineCodec& c) {
  telnet_end(c.telnet);
  c.decoder = {};
  c.encoder = {};
  c.inbound.clear();
  c.outbound.clear();
}

namespace {

bool codec_passes_through(const LineCodec& c) {
  return c.kind != LineKind::telnet && c.charset == LineCharset::shift_jis;
}

// Bytes from the machine's line, into inbound (telnet answers into outbound).
void codec_received(LineCodec& c, std::string_view raw) {
  std::string data;
  if (c.kind == LineKind::telnet) {
    std::string answers;
    telnet_receive(c.telnet, raw, data, answers);
    // A service that does not read its answers gets no more of them than the room holds.
    if (c.outbound.size() + answers.size() <= OUTBOUND_LIMIT + ANSWER_ROOM) c.outbound += answers;
    raw = data;
  }
  if (c.charset == LineCharset::utf8) decode_utf8(c.decoder, raw, c.inbound);
  else c.inbound.append(raw);
}

// Shift-JIS bytes for the service, into outbound.
void codec_send(LineCodec& c, std::string_view sjis) {
  std::string utf8;
  if (c.charset == LineCharset::utf8) {
    encode_utf8(c.encoder, sjis, utf8);
    sjis = utf8;
  }
  if (c.kind == LineKind::telnet) telnet_transmit(c.telnet, sjis, c.outbound);
  else c.outbound.append(sjis);
}

}  // namespace

int codec_read(LineCodec& c, Machine& m, uint8_t* buf, int cap) {
  if (codec_passes_through(c) && c.inbound.empty()) {
    const int n = m.line_read(buf, cap);
    c.drained = n < cap;
    return n;
  }
  if (cap <= 0) return 0;
  uint8_t raw[RAW_CHUNK];
  // A read may bring only negotiation, or half a character: read on until something
  // converted is here or the machine has nothing more.
  for (int reads = 0; c.inbound.empty(); ++reads) {
    if (reads == MOST_EMPTY_READS) return 0;
    const int n = m.line_read(raw, RAW_CHUNK);
    c.drained = n < RAW_CHUNK;
    if (n <= 0) return n;
    codec_received(c, std::string_view(reinterpret_cast<const char*>(raw), n));
    if (c.drained) break;
  }
  const int k = std::min<int>(cap, static_cast<int>(c.inbound.size()));
  std::copy_n(c.inbound.data(), k, buf);
  c.inbound.erase(0, k);
  return k;
}

int codec_flush(LineCodec& c, Machine& m) {
  int moved = 0;
  while (!c.outbound.empty()) {
    const int k = m.line_write(reinterpret_cast<const uint8_t*>(c.outbound.data()), static_cast<int>(c.outbound.size()));
    if (k < 0) {
      c.outbound.clear();  // nothing will ever take them
      return -1;
    }
    if (k == 0) break;
    c.outbound.erase(0, k);
    moved += k;
  }
  return moved;
}

int codec_write(LineCodec& c, Machine& m, const uint8_t* buf, int n) {
  if (codec_passes_through(c) && c.outbound.empty()) return m.line_write(buf, n);
  if (codec_flush(c, m) < 0) return -1;
  const size_t room = OUTBOUND_LIMIT - std::min(OUTBOUND_LIMIT, c.outbound.size());
  const int k = std::min<int>(n, static_cast<int>(room / MOST_WIRE_BYTES_PER_BYTE));
  if (k <= 0) return 0;
  codec_send(c, std::string_view(reinterpret_cast<const char*>(buf), k));
  if (codec_flush(c, m) < 0) return -1;
  return k;
}

}  // namespace chat3
