// Sending a composed line to the service and swallowing its character echo.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "incoming/incoming_state.h"
#include "input/input_state.h"
#include "line/line_state.h"
#include "screen/screen.h"

namespace chat3 {

// Sends text + CR (offline: loops it back as a received line) and returns once its echo has
// been taken in or given up. last_sent_line holds the text afterwards. false, and nothing
// sent, when the line went away or cannot take the whole line now (the user is told).
bool send_line_to_service(InputState& input, IncomingState& in, LineState& line, Screen& screen, std::string_view text);
// The line cannot take a line of `bytes` now (a far end that stopped reading): says so and
// true. Nothing waits for room.
bool refuse_unsendable(const LineState& line, Screen& screen, size_t bytes);
// Sends one line, then waits for the service to begin its answer; false when Escape was
// pressed meanwhile.
bool send_and_pace(InputState& input, IncomingState& in, LineState& line, Screen& screen, std::string_view text);
// Takes one waiting character, then completes a received line under way, for at most 5 s.
void drain_partial_line(IncomingState& in, Screen& screen);

}  // namespace chat3
