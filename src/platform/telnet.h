// The telnet protocol on a line to a service, through libtelnet: IAC doubled on the way out
// and taken out on the way in, BINARY both ways so that Shift-JIS passes unchanged, SGA both
// ways, the service's ECHO accepted (it echoes, as on a serial line) and our own refused, and
// every other option refused.
#pragma once
#include <string>
#include <string_view>

namespace chat3 {

struct TelnetSession;  // libtelnet's state, kept where its callbacks can find it

struct TelnetLine {
  TelnetSession* session = nullptr;
  bool binary_in = false;    // the service sends in binary
  bool binary_out = false;   // we send in binary
  bool service_echo = false; // the service echoes what we send
};

// Starts the protocol on a fresh connection; our offers go to wire_out.
void telnet_begin(TelnetLine& t, std::string& wire_out);
void telnet_end(TelnetLine& t);
// Bytes from the service: the data to data_out, the answers to its negotiations to wire_out.
// A command cut at the end of `raw` is finished by the next call.
void telnet_receive(TelnetLine& t, std::string_view raw, std::string& data_out, std::string& wire_out);
// Data for the service, escaped, to wire_out. Outside binary mode a CR goes as CR NUL.
void telnet_transmit(TelnetLine& t, std::string_view data, std::string& wire_out);

}  // namespace chat3
