#include "input/sending.h"

#include <algorithm>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "incoming/assembly.h"
#include "line/takeover.h"
#include "screen/popups.h"
#include "screen/serving.h"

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

void loop_back(IncomingState& in, const Environment& env, std::string_view text) {
  if (text.empty()) return;
  auto& line = in.incoming_line;
  std::string whole(pattern_sample(env.current_pattern.view()).view());
  whole += text;
  line.assign(leading_chars(whole, LineBuffer::capacity));
  end_received_line(in);
}

// Waits from t0 until `limit` seconds have passed for a received character and takes one
// byte of it; false on time-out.
bool wait_rx_byte_within(Screen& screen, long t0, int limit, uint8_t& byte) {
  auto& p = screen.platform;
  for (;;) {
    if (byte_ready(p)) {
      byte = recv_byte(p);
      return true;
    }
    if (seconds_since(screen, t0) >= limit) return false;
    serve_and_wait(screen, {}, Deadline::at(next_look(p)));
  }
}

// Completes a received line under way until `limit` seconds from t0 have passed.
void drain_within(IncomingState& in, Screen& screen, long t0, int limit) {
  auto& p = screen.platform;
  // One character is taken even when no line is under way: a line whose first byte already
  // waits is completed before anything is sent, so it cannot get mixed into the echo.
  for (;;) {
    const bool took = poll_line(in, p);
    if (!line_under_way(in)) return;
    // A line that has stopped waits for an answer: it is no line in progress.
    if (!took && line_is_prompt(in, now_ms(p))) return;
    if (seconds_since(screen, t0) >= limit) return;
    if (!took) serve_and_wait(screen, {}, Deadline::at(next_look(p)));
  }
}

// The echo follows the bytes still queued ahead of it and the line itself, so a slow line
// adds the whole seconds they take to go out.
int echo_allowance(const InputState& input, const Platform& p, size_t echo_bytes) {
  const long speed = std::max(p.line.speed, 300);
  const long bits = (static_cast<long>(transmit_pending(p)) + static_cast<long>(echo_bytes)) * 10;
  return input.echo_timeout + static_cast<int>(bits / speed);
}

// One deadline from the send: a stream of NULs or of other bytes cannot hold the keys. The
// echo of an answer to a prompt is swallowed too (it may be a password), but its line feed
// ends the prompt's line, which then goes on as any received line.
void swallow_echo(InputState& input, IncomingState& in, Screen& screen, bool answers_prompt) {
  const long t0 = seconds_now(screen);
  input.last_sent_line.append("\r\n");
  const std::string expected(input.last_sent_line.view());
  const int limit = echo_allowance(input, screen.platform, expected.size());
  size_t matched = 0;
  bool retried = false;
  while (matched < expected.size()) {
    uint8_t b = 0;
    if (!wait_rx_byte_within(screen, t0, limit, b)) break;
    if (b == 0) continue;
    if (b == static_cast<uint8_t>(expected[matched])) {
      ++matched;
      continue;
    }
    // Somebody else's text came first: it belongs to the line under way.
    receive_byte(in, b);
    if (retried) break;
    retried = true;
    drain_within(in, screen, t0, limit);
  }
  if (answers_prompt && matched == expected.size() && line_under_way(in)) receive_byte(in, '\n');
  // Only a service that echoed nothing gets the short wait next time.
  input.echo_timeout = matched > 0 ? ECHO_WAIT_S : ECHO_WAIT_AFTER_SILENCE_S;
  input.last_sent_line.assign(expected.substr(0, expected.size() - 2));
}

}  // namespace

void drain_partial_line(IncomingState& in, Screen& screen) { drain_within(in, screen, seconds_now(screen), DRAIN_LIMIT_S); }

bool refuse_unsendable(const LineState& line, Screen& screen, size_t bytes) {
  if (line.offline || !line.line_open || line_has_room(screen.platform, bytes)) return false;
  message_box(screen, SEND_REFUSED);
  return true;
}

bool send_line_to_service(InputState& input, IncomingState& in, LineState& line, Screen& screen, std::string_view text) {
  // Neither sent nor looped back: a line that went away takes nothing.
  if (line_lost(line, screen.platform)) {
    tell_line_lost(line, screen);
    return false;
  }
  if (refuse_unsendable(line, screen, leading_chars(text, MAX_SENT).size())) return false;
  text = leading_chars(text, MAX_SENT);
  input.last_sent_line.assign(text);
  input.own_line_awaited = true;
  if (line.offline) {
    loop_back(in, screen.env, text);
    return true;
  }
  drain_partial_line(in, screen);  // the ring only empties meanwhile: the room found above stays
  const bool answers_prompt = line_under_way(in) && line_is_prompt(in, now_ms(screen.platform));
  if (!send_line(screen.platform, text)) return false;
  if (screen.env.echo_mode == 1) return true;
  swallow_echo(input, in, screen, answers_prompt);
  return true;
}

bool send_and_pace(InputState& input, IncomingState& in, LineState& line, Screen& screen, std::string_view text) {
  auto& p = screen.platform;
  if (!send_line_to_service(input, in, line, screen, text)) return false;  // nothing would ever answer
  KeyCode k = 0;
  if (input.last_sent_line.empty() || line.offline) return !(poll_key(p, k) && k == ESCAPE);
  for (;;) {
    const bool took = poll_line(in, p);
    if (line_under_way(in)) {
      drain_partial_line(in, screen);
      return true;
    }
    if (in.line_began) return true;  // the whole answer came in one pass
    if (poll_key(p, k)) {
      if (k == ESCAPE) return false;
      continue;
    }
    if (!took) serve_and_wait(screen, {});
  }
}

}  // namespace chat3
