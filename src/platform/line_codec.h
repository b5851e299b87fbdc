// What lies between the receive and transmit rings and the machine's line: nothing for a
// Shift-JIS device, the telnet protocol for a telnet service, the conversion for a service
// that speaks UTF-8. The rings above it hold Shift-JIS as they always do.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line_charset.h"
#include "platform/telnet.h"

namespace chat3 {

class Machine;

enum class LineKind : uint8_t { device, tcp, telnet, exec };

// A port's name: a device path, "tcp:HOST:PORT" / "telnet:HOST:PORT" (HOST may be "[v6]"),
// or "exec:COMMAND", a command run on a pty of its own.
struct LineAddress {
  LineKind kind = LineKind::device;
  bool valid = true;  // false: a network form without a host or a port from 1 to 65535, or no command
  std::string name;  // as the port was named
  std::string device, host, port, command;
};
LineAddress parse_line_address(std::string_view name);
// "HOST:PORT" again for telling the user; the name as given when it is not valid.
std::string address_text(const LineAddress& a);

struct LineCodec {
  LineKind kind = LineKind::device;
  LineCharset charset = LineCharset::shift_jis;
  TelnetLine telnet;
  Utf8Decoder decoder;
  SjisEncoder encoder;
  std::string inbound;   // converted bytes the receive ring has no room for yet
  std::string outbound;  // bytes the machine's line has not taken yet
  bool drained = false;  // the machine's last read brought less than asked: it had no more
};

// A new connection or device: telnet offers its options at once (into outbound).
void codec_begin(LineCodec& c, LineKind kind, LineCharset charset);
void codec_end(LineCodec& c);

// The machine's line through the codec, with the machine's own results: bytes moved, 0 none,
// -1 the line is dead. A read gives converted bytes (and sets `drained`); a write takes
// Shift-JIS bytes as far as outbound has room for them.
int codec_read(LineCodec& c, Machine& m, uint8_t* buf, int cap);
int codec_write(LineCodec& c, Machine& m, const uint8_t* buf, int n);
// Outbound to the machine as far as it takes it; -1 when the line is dead.
int codec_flush(LineCodec& c, Machine& m);

}  // namespace chat3
