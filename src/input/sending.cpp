#include "input/sending.h"

#include <algorithm>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "incoming/assembly.h"
#include "line/takeover.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr int ECHO_WAIT_S = 5;
constexpr int ECHO_WAIT_AFTER_SILENCE_S = 2;
constexpr int DRAIN_LIMIT_S = 5;
constexpr int MAX_SENT = 256;
constexpr KeyCode ESCAPE = 27;
constexpr std::string_view SEND_REFUSED = "送信できません（回線が送信待ちで一杯です）"_sjis;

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
  end_received_line(rs.incoming);
}

// Waits from t0 until `limit` seconds have passed for a received character and takes one
// byte of it; false on time-out.
bool wait_rx_byte_within(RunState& rs, long t0, int limit, uint8_t& byte) {
  auto& p = rs.platform;
  for (;;) {
    if (byte_ready(p)) {
      byte = recv_byte(p);
      return true;
    }
    if (seconds_since(rs, t0) >= limit) return false;
    serve_and_wait(rs, {}, Deadline::at(next_look(p)));
  }
}

// Completes a received line under way until `limit` seconds from t0 have passed.
void drain_within(RunState& rs, long t0, int limit) {
  auto& p = rs.platform;
  // One character is taken even when no line is under way: a line whose first byte already
  // waits is completed before anything is sent, so it cannot get mixed into the echo.
  for (;;) {
    const bool took = poll_line(rs.incoming, rs.platform);
    if (!line_under_way(rs.incoming)) return;
    if (seconds_since(rs, t0) >= limit) return;
    if (!took) serve_and_wait(rs, {}, Deadline::at(next_look(p)));
  }
}

// The echo follows the bytes still queued ahead of it and the line itself, so a slow line
// adds the whole seconds they take to go out.
int echo_allowance(RunState& rs, size_t echo_bytes) {
  const Platform& p = rs.platform;
  const long speed = std::max(p.line.speed, 300);
  const long bits = (static_cast<long>(transmit_pending(p)) + static_cast<long>(echo_bytes)) * 10;
  return rs.input.echo_timeout + static_cast<int>(bits / speed);
}

// One deadline from the send: a stream of NULs or of other bytes cannot hold the keys.
void swallow_echo(RunState& rs) {
  auto& in = rs.input;
  const long t0 = seconds_now(rs);
  in.last_sent_line.append("\r\n");
  const std::string expected(in.last_sent_line.view());
  const int limit = echo_allowance(rs, expected.size());
  size_t matched = 0;
  bool retried = false;
  while (matched < expected.size()) {
    uint8_t b = 0;
    if (!wait_rx_byte_within(rs, t0, limit, b)) break;
    if (b == 0) continue;
    if (b == static_cast<uint8_t>(expected[matched])) {
      ++matched;
      continue;
    }
    // Somebody else's text came first: it belongs to the line under way.
    receive_byte(rs.incoming, b);
    if (retried) break;
    retried = true;
    drain_within(rs, t0, limit);
  }
  // Only a service that echoed nothing gets the short wait next time.
  in.echo_timeout = matched > 0 ? ECHO_WAIT_S : ECHO_WAIT_AFTER_SILENCE_S;
  in.last_sent_line.assign(expected.substr(0, expected.size() - 2));
}

}  // namespace

bool wait_rx_byte(RunState& rs, int seconds, uint8_t& byte) {
  return wait_rx_byte_within(rs, seconds_now(rs), seconds, byte);
}

void drain_partial_line(RunState& rs) { drain_within(rs, seconds_now(rs), DRAIN_LIMIT_S); }

bool refuse_unsendable(RunState& rs, size_t bytes) {
  if (rs.line.offline || !rs.line.line_open || line_has_room(rs.platform, bytes)) return false;
  message_box(rs, SEND_REFUSED);
  return true;
}

bool send_line_to_service(RunState& rs, std::string_view text) {
  // Neither sent nor looped back: a line that went away takes nothing.
  if (line_lost(rs.line, rs.platform)) {
    Screen screen = screen_of(rs);
    tell_line_lost(rs.line, screen);
    return false;
  }
  if (refuse_unsendable(rs, leading_chars(text, MAX_SENT).size())) return false;
  text = leading_chars(text, MAX_SENT);
  rs.input.last_sent_line.assign(text);
  rs.input.own_line_awaited = true;
  if (rs.line.offline) {
    loop_back(rs, text);
    return true;
  }
  drain_partial_line(rs);  // the ring only empties meanwhile: the room found above stays
  if (!send_line(rs.platform, text)) return false;
  if (rs.env.echo_mode == 1) return true;
  swallow_echo(rs);
  return true;
}

bool send_and_pace(RunState& rs, std::string_view text) {
  auto& p = rs.platform;
  if (!send_line_to_service(rs, text)) return false;  // nothing would ever answer
  KeyCode k = 0;
  if (rs.input.last_sent_line.empty() || rs.line.offline) return !(poll_key(p, k) && k == ESCAPE);
  for (;;) {
    const bool took = poll_line(rs.incoming, rs.platform);
    if (line_under_way(rs.incoming)) {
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
