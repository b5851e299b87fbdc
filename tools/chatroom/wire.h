// What the room's line looks like on the wire: Shift-JIS as it is, or UTF-8, and with
// --telnet the telnet protocol a telnet service speaks. The room itself works in Shift-JIS.
#pragma once
#include <iconv.h>

#include <string>
#include <string_view>

namespace chatroom {

struct WireOptions {
  bool telnet = false;
  bool utf8 = false;
  bool negotiate_mid_char = false;  // telnet: a negotiation inside the first double-byte
                                    // character of every line
};

struct Wire {
  WireOptions options;
  iconv_t to_wire = (iconv_t)-1, from_wire = (iconv_t)-1;
  char lead = 0;            // a Shift-JIS lead byte waiting for its trail byte
  bool line_split = false;  // this line's negotiation went out already
  std::string pending_in;   // UTF-8 bytes of a character not yet complete
  // Telnet: the receiving state, and the options as negotiated (index: option code).
  int state = 0;
  unsigned char command = 0;
  unsigned char us[256] = {}, him[256] = {};  // 0 no, 1 asked, 2 agreed

  Wire() = default;
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;
  ~Wire();  // closes the converters
};

// The converters live as long as the room.
void wire_start(Wire& w, const WireOptions& o);
// A new connection: the state reset and, for telnet, the service's opening offers.
std::string wire_greeting(Wire& w);
// Shift-JIS bytes of the room to the bytes for the wire.
std::string wire_out(Wire& w, std::string_view sjis);
// Bytes from the wire: `data` gets chat3's data as it came (telnet removed), `sjis` the same
// in Shift-JIS, `reply` the answers to chat3's negotiation, `log` a line for each of them.
void wire_in(Wire& w, std::string_view raw, std::string& data, std::string& sjis, std::string& reply,
             std::string& log);

}  // namespace chatroom
