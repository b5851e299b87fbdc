// The serial line: rings, flow control and time-outs over the machine's line device.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "platform/line_codec.h"
#include "platform/machine.h"

namespace chat3 {

struct Platform;

constexpr int RECEIVE_RING = 4192;
constexpr int TRANSMIT_RING = 2096;
constexpr int RTS_DROP_AT = 4142;
constexpr int RTS_RAISE_AT = 4092;

struct SerialLine {
  int port = 0;  // 0: CHAT_PORT1, 1: CHAT_PORT2
  int speed = 300;
  int data_bits = 8;
  bool keep_parameters = false;
  uint16_t terminator = 13;  // 13 CR, 3338 CR LF
  int recv_timeout_ms = 55000, send_timeout_ms = 30000;
  bool open = false, failed = false, timed_out = false, overrun = false;
  bool dead = false;  // EOF, EIO or hang-up: no longer polled
  bool rts = true;    // false: the service holds the peer back
  bool inherited = false;
  LineOpenFailure failure;  // why the last open failed
  std::array<uint8_t, RECEIVE_RING> rx{};
  int rx_head = 0, rx_count = 0;
  std::array<uint8_t, TRANSMIT_RING> tx{};
  int tx_head = 0, tx_count = 0;
  LineCodec codec;  // telnet and the service's character set, between the rings and the machine
  // A port named tcp:HOST:PORT or telnet:HOST:PORT: its address, and how connecting it went.
  LineAddress address;
  bool connecting = false;
  LineConnect connect_result = LineConnect::connected;
  int64_t wake_at_ms = -1;  // a wait wakes then to make the line again (-1 never)
};

int runtime_user_count(Platform& p);
void set_port(Platform& p, int n);  // other than 0 or 1: FatalError "ポート番号が異常です。"
void set_speed(Platform& p, int bps);
void set_defaults(Platform& p);
void set_terminator(Platform& p, uint16_t t);
void keep_line_parameters(Platform& p, bool on);
// A network port only starts connecting here: line_connecting holds until follow_connection
// finds it made (open) or failed (open_failed), or abandon_connection gives it up.
void open_line(Platform& p);
bool open_failed(Platform& p);
// CHAT_LINE_CHARSET names no character set the line knows (the line then speaks
// Shift-JIS); `value` is what it says.
bool line_charset_unknown(Platform& p, std::string& value);
const LineOpenFailure& open_failure(const Platform& p);  // error 0 when the open did not fail
bool line_connecting(const Platform& p);
// The line is a connection to a service over the network (not a device) that is still up.
bool connection_up(const Platform& p);
// An exec: line that is dead: how its command ended (known false while it is not).
LineExit command_exit(const Platform& p);
void follow_connection(Platform& p);
void abandon_connection(Platform& p);
void close_line(Platform& p);
void restore_uart(Platform& p);
// Queues text + terminator whole, at once, or nothing (false) when the line cannot take it
// all now: a far end that stops reading holds nothing up.
bool send_line(Platform& p, std::string_view text);
// The transmit ring has room for text_bytes and the terminator.
bool line_has_room(Platform& p, size_t text_bytes);
bool send_bytes(Platform& p, std::string_view bytes); // raw; false when the ring is full
bool char_ready(Platform& p);
bool byte_ready(Platform& p);  // any byte, a lone lead byte too
// Waits up to the receive time-out; 0 and the flag on expiry. Serves the screen and the
// signals as the idle wait does, however fast the bytes come.
uint8_t recv_byte(Platform& p);
KeyCode recv_char(Platform& p);
// Copies what the receive ring holds, up to `cap` bytes and through the first `stop` byte;
// the count. The device is not asked.
int take_received(Platform& p, uint8_t* out, int cap, uint8_t stop);
bool timed_out(Platform& p);
void clear_timeout(Platform& p);
bool line_dead(const Platform& p);
int transmit_pending(const Platform& p);
unsigned line_status(Platform& p);
// Bits of line_status.
constexpr unsigned LINE_DATA_READY = 0x01;  // a byte waits in the receive ring
constexpr unsigned LINE_OVERRUN = 0x02;
constexpr unsigned LINE_TIMED_OUT = 0x04;
constexpr unsigned LINE_OPEN_FAILED = 0x08;
constexpr unsigned LINE_RTS = 0x10;          // receive flow control lets the peer send
constexpr unsigned LINE_TX_EMPTY = 0x20;     // nothing left in the transmit ring
constexpr unsigned LINE_DEAD = 0x40;
constexpr unsigned LINE_OPEN = 0x80;

// One byte from the device into the receive ring: 7-bit clearing, RTS drop, overrun.
void line_received(Platform& p, uint8_t byte);

// Moves bytes between the rings and the device without waiting, the machine asked first
// what is ready when that is due. The idle wait calls it.
void pump_line(Platform& p);
// The same with what the machine last reported.
void move_line_bytes(Platform& p);
// One read of the device into the receive ring, when it is readable: the received bytes
// are taken a chunk at a time. True when the ring holds something.
bool receive_more(Platform& p);

}  // namespace chat3
