// A port that names a service on the network: the wait for its connection, and why it failed.
#pragma once
#include <string>

#include "line/line_state.h"
#include "platform/serial.h"
#include "screen/screen.h"

namespace chat3 {

// The longest wait for a connection to a service.
constexpr int CONNECT_LIMIT_MS = 20000;

// While the line is being connected: a status box with the address, which Escape or the time
// limit ends by giving the connection up. Nothing for a device.
void wait_for_connection(LineState& line, Screen& screen);
// After the open-failure message: for a network port, the address and why in one message box.
void report_connect_failure(LineState& line, Screen& screen);

// The message for a connection that failed: the address (cut to fit) and the reason.
std::string connect_failure_text(const LineAddress& address, LineConnect why, ConnectGivenUp given_up);

}  // namespace chat3
