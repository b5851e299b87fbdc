#include "input/sending.h"

#include "base/text_scan.h"
#include "incoming/assembly.h"
#include "incoming/received.h"
#include "line/takeover.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr int ECHO_WAIT_S = 5;
constexpr int ECHO_WAIT_AFTER_SILENCE_S = 2;
constexpr int DRAIN_LIMIT_S = 5;
constexpr int MAX_SENT = 256;
constexpr KeyCode ESCAPE = 27;

// Waits are counted in whole seconds of the time of day; a few wake-ups a second find the
// change soon enough without busy waiting.
int64_t next_look(Platform& p) {
  const int64_t now = now_ms(p);
  return now - now % 250 + 250;
}

void loop_back(RunState& rs, std::string_view text) {
  if (text.empty()) return;
  auto& line = rs.incoming.incoming_line;
  std::string whole(pattern_sample(rs.env.current_pattern.view()).view());
  whole += text;
  line.assign(leading_chars(whole, LineBuffer::capacity));
  handle_received_line(rs);
}

void swallow_echo(RunState& rs) {
  auto& in = rs.input;
  in.last_sent_line.append("\r\n");
  const std::string expected(in.last_sent_line.view());
  size_t matched = 0;
  bool retried = false;
  while (matched < expected.size()) {
    uint8_t b = 0;
    if (!wait_rx_byte(rs, in.echo_timeout, b)) {
      in.echo_timeout = ECHO_WAIT_AFTER_SILENCE_S;
      break;
    }
    in.echo_timeout = ECHO_WAIT_S;
    if (b == 0) continue;
    if (b == static_cast<uint8_t>(expected[matched])) {
      ++matched;
      continue;
    }
    // Somebody else's text came first: it belongs to the line under way.
    receive_byte(rs, b);
    if (retried) break;
    retried = true;
    drain_partial_line(rs);
  }
  in.last_sent_line.assign(expected.substr(0, expected.size() - 2));
}

}  // namespace

bool wait_rx_byte(RunState& rs, int seconds, uint8_t& byte) {
  auto& p = rs.platform;
  const long t0 = seconds_now(rs);
  for (;;) {
    if (byte_ready(p)) {
      byte = recv_byte(p);
      return true;
    }
    if (seconds_since(rs, t0) >= seconds) return false;
    serve_and_wait(rs, {}, Deadline::at(next_look(p)));
  }
}

void drain_partial_line(RunState& rs) {
  auto& p = rs.platform;
  const long t0 = seconds_now(rs);
  // One character is taken even when no line is under way: a line whose first byte already
  // waits is completed before anything is sent, so it cannot get mixed into the echo.
  for (;;) {
    const bool took = poll_line(rs);
    if (!line_under_way(rs)) return;
    if (seconds_since(rs, t0) >= DRAIN_LIMIT_S) return;
    if (!took) serve_and_wait(rs, {}, Deadline::at(next_look(p)));
  }
}

void send_line_to_service(RunState& rs, std::string_view text) {
  // Neither sent nor looped back: a line that went away takes nothing.
  if (line_lost(rs)) return tell_line_lost(rs);
  text = leading_chars(text, MAX_SENT);
  rs.input.last_sent_line.assign(text);
  rs.input.own_line_awaited = true;
  if (rs.offline) {
    loop_back(rs, text);
    return;
  }
  drain_partial_line(rs);
  send_line(rs.platform, text);
  if (rs.env.echo_mode == 1) return;
  swallow_echo(rs);
}

bool send_and_pace(RunState& rs, std::string_view text) {
  auto& p = rs.platform;
  send_line_to_service(rs, text);
  if (line_lost(rs)) return false;  // nothing would ever answer
  KeyCode k = 0;
  if (rs.input.last_sent_line.empty() || rs.offline) return !(poll_key(p, k) && k == ESCAPE);
  for (;;) {
    const bool took = poll_line(rs);
    if (line_under_way(rs)) {
      drain_partial_line(rs);
      return true;
    }
    if (rs.incoming.line_began) return true;  // the whole answer came in one pass
    if (poll_key(p, k)) {
      if (k == ESCAPE) return false;
      continue;
    }
    if (!took) serve_and_wait(rs, {});
  }
}

}  // namespace chat3
