#include "platform/serial.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/sjis_literal.h"
#include "platform/platform.h"

namespace chat3 {

namespace {

constexpr std::string_view PORT_NUMBER_BAD = "ポート番号が異常です。"_sjis;
constexpr std::string_view NO_MEMORY_FOR_LINE = "メモリ不足で通信機能が使えません。"_sjis;

// 4192 + 2096 = 6288 bytes, charged to p.memory.in_use at open and given back at close. The rings
// are arrays inside SerialLine, so this is bookkeeping and allocates nothing.
constexpr size_t RING_MEMORY = RECEIVE_RING + TRANSMIT_RING;
constexpr int READ_CHUNK = 512;

// The parent's line needs no open: its bytes flow from the start.
bool line_active(const SerialLine& l) { return (l.open || l.inherited) && !l.dead; }

// Reads the device straight into the receive ring, `most` bytes at most. Receiving stops
// while RTS is dropped: the device's own buffer and flow control hold the peer back until
// the program has taken enough. The device is read only while the machine's wait reports
// it readable and no read has found it drained since.
void read_device(Platform& p, int most) {
  SerialLine& l = p.line;
  // Bytes held in codec.inbound keep the loop going without a readable device, since the readiness
  // flag speaks only for the device.
  while (most > 0 && l.rts && l.rx_count < RTS_DROP_AT && (p.ready.line || !l.codec.inbound.empty())) {
    const int tail = (l.rx_head + l.rx_count) % RECEIVE_RING;
    // One read must stay contiguous. With rx_head 4000 and rx_count 100, tail is 4100 and only 92
    // bytes fit before the ring's end; the next pass goes on at index 0.
    const int room = std::min({most, RTS_DROP_AT - l.rx_count, RECEIVE_RING - tail});
    uint8_t* into = l.rx.data() + tail;
    const int n = codec_read(l.codec, *p.machine, into, room);
    if (n < 0) {
      l.dead = true;
      break;
    }
    // Cleared before the test for an empty read, so a drained device is not asked again until a
    // later wait reports it readable.
    if (l.codec.drained) p.ready.line = false;
    if (n == 0) break;
    p.ready.line_read = true;
    ++p.ready.reads_with_bytes;
    if (l.data_bits < 8)
      for (int k = 0; k < n; ++k) into[k] &= 0x7F;
    l.rx_count += n;
    most -= n;
    if (l.rx_count >= RTS_DROP_AT) l.rts = false;
  }
}

// Only the indices are reset; old bytes stay in the arrays but can't be reached with the counts at
// 0.
void reset_rings(SerialLine& l) {
  l.rx_head = l.rx_count = 0;
  l.tx_head = l.tx_count = 0;
  l.rts = true;
  l.overrun = false;
  l.timed_out = false;
}

// The ring must not be empty, or rx_count would go negative. RTS drops at 4142 bytes but rises
// only at 4092, so 50 bytes have to be taken before reading resumes and the signal doesn't flip on
// every byte.
uint8_t take_byte(SerialLine& l) {
  const uint8_t b = l.rx[l.rx_head];
  l.rx_head = (l.rx_head + 1) % RECEIVE_RING;
  --l.rx_count;
  if (!l.rts && l.rx_count <= RTS_RAISE_AT) l.rts = true;
  return b;
}

int tx_room(const SerialLine& l) { return TRANSMIT_RING - l.tx_count; }

// Checks no room itself: callers limit the bytes to tx_room first, otherwise the oldest unsent
// bytes would be overwritten.
void tx_put(SerialLine& l, std::string_view bytes) {
  for (char c : bytes) {
    l.tx[(l.tx_head + l.tx_count) % TRANSMIT_RING] = static_cast<uint8_t>(c);
    ++l.tx_count;
  }
}

constexpr const char* LINE_CHARSET_VARIABLE = "CHAT_LINE_CHARSET";

LineCharset charset_from_environment(Platform& p) {
  return line_charset_named(environment_variable(p, LINE_CHARSET_VARIABLE));
}

}  // namespace

bool line_charset_unknown(Platform& p, std::string& value) {
  value = environment_variable(p, LINE_CHARSET_VARIABLE);
  return !line_charset_known(value);
}

namespace {

// Shared by a connection made at once in open_line and one found later by follow_connection. The
// memory charge and the codec start belong here so that each happens once per connection.
void connection_made(Platform& p) {
  SerialLine& l = p.line;
  l.connecting = false;
  l.connect_result = LineConnect::connected;
  l.open = true;
  l.failed = false;
  p.memory.in_use += RING_MEMORY;
  codec_begin(l.codec, l.address.kind, charset_from_environment(p));
}

// Gives no memory back, because only connection_made charges it for a connection.
void connection_failed(Platform& p, LineConnect why) {
  SerialLine& l = p.line;
  l.connecting = false;
  l.connect_result = why;
  l.open = false;
  l.failed = true;
}

// A non-empty variable wins over the built-in device name; its value may also be a network
// address, which open_line parses.
std::string device_for_port(Platform& p, int port) {
  std::string dev;
  const char* var = port == 0 ? "CHAT_PORT1" : "CHAT_PORT2";
  if (p.machine->getenv(var, dev) && !dev.empty()) return dev;
  return port == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
}

// One wait for the line. A device that calls itself writable yet takes nothing would make
// this spin, so then it looks again one tick later.
void wait_for_line(Platform& p, int64_t deadline) {
  const int64_t before = p.machine->monotonic_ms();
  const int rx = p.line.rx_count, tx = p.line.tx_count;
  idle(p, deadline);
  // A clock that moved or a changed ring count shows that the idle wait made progress, so no extra
  // tick is needed.
  if (p.machine->monotonic_ms() != before || p.line.rx_count != rx || p.line.tx_count != tx) return;
  WaitSet tick;
  tick.deadline_ms = std::min(deadline, before + TICK_MS);
  tick.terminal_in = false;
  wait_and_note(p, tick);
  pump(p);
}

int terminator_bytes(const SerialLine& l) { return l.terminator == 3338 ? 2 : 1; }

}  // namespace

// Also starts the codec for an inherited line. The inherited branch of open_line doesn't, so this
// call has to come first.
int runtime_user_count(Platform& p) {
  p.line.inherited = p.machine && p.machine->line_inherited();
  if (p.line.inherited) codec_begin(p.line.codec, LineKind::device, charset_from_environment(p));
  return p.line.inherited ? 2 : 1;
}

void set_port(Platform& p, int n) {
  if (n != 0 && n != 1) throw FatalError{std::string(PORT_NUMBER_BAD)};
  p.line.port = n;
}

void set_speed(Platform& p, int bps) {
  switch (bps) {
    case 300: case 600: case 1200: case 2400: case 4800: case 9600: case 19200:
      p.line.speed = bps;
      break;
    default:
      break;  // no divisor for it: the speed stays
  }
}

void set_defaults(Platform& p) {
  SerialLine& l = p.line;
  l.speed = 300;
  l.data_bits = 8;
  l.recv_timeout_ms = 55000;
  l.send_timeout_ms = 30000;
}

void set_terminator(Platform& p, uint16_t t) {
  // 3338 is 13 * 256 + 10, CR and LF in one 16-bit value. Any other value leaves the terminator as
  // it was.
  if (t == 13 || t == 3338) p.line.terminator = t;
}

void keep_line_parameters(Platform& p, bool on) { p.line.keep_parameters = on; }

namespace {

// What an open of a device or a command's pty gave: the line up, or why not.
void line_opened(Platform& p, LineOpenResult result, const std::string& device, LineKind kind) {
  SerialLine& l = p.line;
  l.failed = result != LineOpenResult::ok;
  l.failure = l.failed ? p.machine->line_open_failure() : LineOpenFailure{};
  if (l.failed && l.failure.device.empty()) l.failure.device = device;
  l.open = !l.failed;
  if (l.open) {
    p.memory.in_use += RING_MEMORY;
    codec_begin(l.codec, kind, charset_from_environment(p));
  }
}

}  // namespace

void open_line(Platform& p) {
  SerialLine& l = p.line;
  if (l.open || l.connecting) return;
  if (p.machine->line_inherited()) {
    // The parent's line: used exactly as it was handed over.
    l.inherited = true;
    l.open = true;
    l.failed = false;
    l.failure = {};
    return;
  }
  if (p.machine->memory_free() < p.memory.in_use + RING_MEMORY) throw FatalError{std::string(NO_MEMORY_FOR_LINE)};
  reset_rings(l);
  l.dead = false;
  LineOpenRequest req;
  req.device = device_for_port(p, l.port);
  l.address = parse_line_address(req.device);
  if (l.address.kind == LineKind::exec) {
    // A command has no speed either; its pty is raw from the start.
    if (!l.address.valid) {
      l.failed = true;
      l.failure = {};
      l.failure.error = EINVAL;
      l.failure.device = req.device;
      return;
    }
    return line_opened(p, p.machine->line_exec(l.address.command), req.device, LineKind::exec);
  }
  if (l.address.kind != LineKind::device) {
    // The speed settings mean nothing to a connection.
    l.failed = false;
    l.connecting = true;
    if (!l.address.valid) return connection_failed(p, LineConnect::no_such_host);
    const LineConnect r = p.machine->line_connect(l.address.host, l.address.port);
    if (r == LineConnect::connected) connection_made(p);
    else if (r != LineConnect::connecting) connection_failed(p, r);
    // A line refused before any address was tried says why as a device does.
    l.failure = l.failed ? p.machine->line_open_failure() : LineOpenFailure{};
    return;
  }
  req.speed = l.speed;
  req.keep_parameters = l.keep_parameters;
  line_opened(p, p.machine->line_open(req), req.device, LineKind::device);
}

bool open_failed(Platform& p) { return p.line.failed; }

const LineOpenFailure& open_failure(const Platform& p) { return p.line.failure; }

bool line_connecting(const Platform& p) { return p.line.connecting; }

bool connection_up(const Platform& p) {
  return p.line.open && !p.line.dead && p.line.address.kind != LineKind::device;
}

LineExit command_exit(const Platform& p) {
  if (p.line.address.kind != LineKind::exec || !p.line.dead) return {};
  return p.machine->line_exit();
}

void follow_connection(Platform& p) {
  if (!p.line.connecting) return;
  const LineConnect r = p.machine->line_connect_state();
  if (r == LineConnect::connected) connection_made(p);
  else if (r != LineConnect::connecting) connection_failed(p, r);
}

void abandon_connection(Platform& p) {
  if (!p.line.connecting) return;
  p.machine->line_close();
  connection_failed(p, LineConnect::failed);
}

void close_line(Platform& p) {
  SerialLine& l = p.line;
  // An attempt still under way ends here with `open` false, so the next line returns. An open line
  // passes through untouched.
  abandon_connection(p);
  if (!l.open) return;
  // An inherited line only loses its `open` flag: line_active still holds for it, and its rings
  // and codec stay in use.
  if (!l.inherited) {
    pump_line(p);  // what the device still takes goes out; the machine gives it its last second
    p.machine->line_close();
    codec_end(l.codec);
    // The minimum keeps the unsigned count from wrapping below zero.
    p.memory.in_use -= std::min(p.memory.in_use, RING_MEMORY);
    reset_rings(l);
    l.dead = false;
  }
  l.open = false;
}

// The machine's close already put back the device state found at open (the speed
// excepted), so there is nothing left to restore here.
void restore_uart(Platform& p) {}

// Takes all the bytes or none, after at most one pump to make room. With 2000 of 2096 slots used,
// 200 bytes fit only if the pump brings the count down to 1896. More than 2096 bytes can't fit at
// all. True means queued, not yet sent.
bool send_bytes(Platform& p, std::string_view bytes) {
  SerialLine& l = p.line;
  if (!line_active(l)) return false;
  if (static_cast<int>(bytes.size()) > tx_room(l)) pump_line(p);
  if (static_cast<int>(bytes.size()) > tx_room(l)) return false;
  tx_put(l, bytes);
  pump_line(p);
  return true;
}

namespace {

bool room_for_line(const SerialLine& l, size_t text_bytes) {
  return text_bytes + static_cast<size_t>(terminator_bytes(l)) <= static_cast<size_t>(tx_room(l));
}

}  // namespace

bool line_has_room(Platform& p, size_t text_bytes) {
  if (room_for_line(p.line, text_bytes)) return true;
  pump_line(p);  // what the device takes now makes room
  return room_for_line(p.line, text_bytes);
}

bool send_line(Platform& p, std::string_view text) {
  SerialLine& l = p.line;
  if (!line_active(l)) return false;
  // Never part of a line: a cut one would run together with the next.
  if (!line_has_room(p, text.size())) return false;
  tx_put(l, text);
  tx_put(l, terminator_bytes(l) == 2 ? std::string_view("\r\n") : std::string_view("\r"));
  pump_line(p);
  return true;
}

// A lead byte alone doesn't count, so that recv_char need not wait for the second half: 0x82 gives
// false, 0x82 0xA0 gives true.
bool char_ready(Platform& p) {
  pump_line(p);
  const SerialLine& l = p.line;
  if (l.rx_count == 0) return false;
  return !is_lead_byte(l.rx[l.rx_head]) || l.rx_count >= 2;
}

bool byte_ready(Platform& p) {
  pump_line(p);
  return p.line.rx_count > 0;
}

uint8_t recv_byte(Platform& p) {
  SerialLine& l = p.line;
  serve_when_due(p);
  if (l.rx_count > 0) return take_byte(l);
  const int64_t deadline = p.machine->monotonic_ms() + l.recv_timeout_ms;
  for (;;) {
    pump_line(p);
    // Looked at before the deadline and the line state, so a byte that came in with the last pump
    // is still delivered.
    if (l.rx_count > 0) return take_byte(l);
    // A dead or closed line sends nothing more: waiting for it would only stall the caller.
    if (!line_active(l) || p.machine->monotonic_ms() >= deadline) {
      l.timed_out = true;
      return 0;
    }
    wait_for_line(p, deadline);
  }
}

// Joins a double-byte character with the lead byte high: 0x82 then 0xA0 gives 0x82A0. The time-out
// flag stays set until cleared, so its earlier value is kept to recognise an expiry during the
// second read; the lead byte is then returned alone.
KeyCode recv_char(Platform& p) {
  const uint8_t b = recv_byte(p);
  if (!is_lead_byte(b)) return b;
  const bool before = p.line.timed_out;
  const uint8_t t = recv_byte(p);
  if (p.line.timed_out && !before) return b;
  return static_cast<KeyCode>(b << 8 | t);
}

bool timed_out(Platform& p) { return p.line.timed_out; }
void clear_timeout(Platform& p) { p.line.timed_out = false; }
bool line_dead(const Platform& p) { return p.line.dead; }
int transmit_pending(const Platform& p) { return p.line.tx_count; }

unsigned line_status(Platform& p) {
  const SerialLine& l = p.line;
  unsigned s = 0;
  if (l.rx_count > 0) s |= LINE_DATA_READY;
  if (l.overrun) s |= LINE_OVERRUN;
  if (l.timed_out) s |= LINE_TIMED_OUT;
  if (l.failed) s |= LINE_OPEN_FAILED;
  if (l.rts) s |= LINE_RTS;
  if (l.tx_count == 0) s |= LINE_TX_EMPTY;
  if (l.dead) s |= LINE_DEAD;
  // An inherited line counts as open even after close_line, and a dead one can still show this
  // bit, so LINE_DEAD needs its own test.
  if (l.open || l.inherited) s |= LINE_OPEN;
  return s;
}

void line_received(Platform& p, uint8_t byte) {
  SerialLine& l = p.line;
  if (l.data_bits < 8) byte &= 0x7F;
  // A full ring drops the new byte and keeps the older ones. Between the RTS drop at 4142 and this
  // point there is space for 50 more bytes.
  if (l.rx_count >= RECEIVE_RING) {
    l.overrun = true;
    return;
  }
  l.rx[(l.rx_head + l.rx_count) % RECEIVE_RING] = byte;
  ++l.rx_count;
  if (l.rx_count >= RTS_DROP_AT) l.rts = false;
}

int take_received(Platform& p, uint8_t* out, int cap, uint8_t stop) {
  SerialLine& l = p.line;
  int n = 0;
  while (n < cap && l.rx_count > 0) {
    // Copies in contiguous runs: with rx_head 4190, 5 bytes held and a cap of 10, the first run
    // takes 2 bytes and the second takes 3 from index 0.
    const int run = std::min({cap - n, l.rx_count, RECEIVE_RING - l.rx_head});
    const uint8_t* from = l.rx.data() + l.rx_head;
    const void* hit = std::memchr(from, stop, static_cast<size_t>(run));
    const int k = hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - from) + 1 : run;
    std::memcpy(out + n, from, static_cast<size_t>(k));
    n += k;
    l.rx_head = (l.rx_head + k) % RECEIVE_RING;
    l.rx_count -= k;
    if (hit) break;
  }
  if (!l.rts && l.rx_count <= RTS_RAISE_AT) l.rts = true;
  return n;
}

void pump_line(Platform& p) {
  if (!p.machine || !line_active(p.line)) return;
  look_when_due(p);
  move_line_bytes(p);
}

bool receive_more(Platform& p) {
  if (!p.machine || !line_active(p.line)) return false;
  look_when_due(p);
  read_device(p, READ_CHUNK);
  return p.line.rx_count > 0;
}

void move_line_bytes(Platform& p) {
  SerialLine& l = p.line;
  if (!p.machine || !line_active(l)) return;
  // Reading comes first, so any answers it leaves in codec.outbound can go out in this same call.
  read_device(p, RECEIVE_RING);
  // Answers to the service's negotiation go out even when there is nothing else to send.
  if (!l.dead && !l.codec.outbound.empty() && codec_flush(l.codec, *p.machine) < 0) l.dead = true;
  while (!l.dead && l.tx_count > 0) {
    // Writes are contiguous too: tx_head 2000 with 200 bytes queued offers 96, then 104 from index
    // 0. A write that takes nothing ends the loop and leaves the rest for a later pump.
    const int len = std::min(l.tx_count, TRANSMIT_RING - l.tx_head);
    const int k = codec_write(l.codec, *p.machine, l.tx.data() + l.tx_head, len);
    if (k < 0) {
      l.dead = true;
      break;
    }
    if (k == 0) break;
    l.tx_head = (l.tx_head + k) % TRANSMIT_RING;
    l.tx_count -= k;
  }
  if (l.dead) {
    l.tx_count = 0;  // nothing will ever take them
    l.codec.outbound.clear();
  }
}

}  // namespace chat3
