#include "line/reconnect.h"

#include <string_view>

#include "base/sjis_literal.h"
#include "line/takeover.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr std::string_view RECONNECTED = "回線を再接続しました"_sjis;
constexpr std::string_view STILL_UP = "回線はつながっています"_sjis;
constexpr std::string_view NOT_OURS = "この回線は再接続できません"_sjis;
constexpr std::string_view AUTO_STOPPED = "自動再接続をやめました"_sjis;

// A line handed over by the parent is the parent's to make again; "/F" asked for none.
bool ours_to_reconnect(const LineState& line) { return line.owns_line && (!line.offline || line.port_failed); }

void schedule_next_try(LineState& line, Platform& p) {
  line.reconnect_at_ms = now_ms(p) + reconnect_pause_ms(line.reconnect_failures);
  p.line.wake_at_ms = line.reconnect_at_ms;
}

void no_try_due(LineState& line, Platform& p) {
  line.reconnect_at_ms = -1;
  p.line.wake_at_ms = -1;
}

// The line closed and taken again; true when it is back.
bool try_again(LineState& line, Screen& screen) {
  Platform& p = screen.platform;
  no_try_due(line, p);
  stop_line(line, p);
  start_line(line, screen);
  if (!line.offline) {
    line.reconnect_failures = 0;
    message_box(screen, RECONNECTED);
    return true;
  }
  ++line.reconnect_failures;
  return false;
}

}  // namespace

int reconnect_pause_ms(int failed_tries) {
  int pause = RECONNECT_FIRST_PAUSE_MS;
  for (int i = 0; i < failed_tries && pause < RECONNECT_LAST_PAUSE_MS; ++i) pause *= 2;
  return pause < RECONNECT_LAST_PAUSE_MS ? pause : RECONNECT_LAST_PAUSE_MS;
}

bool automatic_reconnect_asked(Platform& p) {
  std::string value;
  return p.machine != nullptr && p.machine->getenv("CHAT_RECONNECT", value) && !value.empty() && value != "0";
}

bool line_gone(const LineState& line, const Platform& p) {
  return ours_to_reconnect(line) && (line.port_failed || line_lost(line, p));
}

void reconnect_function(LineState& line, Screen& screen) {
  if (!ours_to_reconnect(line)) return message_box(screen, NOT_OURS);
  if (!line_gone(line, screen.platform)) return message_box(screen, STILL_UP);
  // The user's own word starts the automatic tries afresh.
  line.reconnect_stopped = false;
  line.reconnect_failures = 0;
  try_again(line, screen);
}

bool reconnect_when_due(LineState& line, Screen& screen) {
  Platform& p = screen.platform;
  if (!line.auto_reconnect || line.reconnect_stopped || !line_gone(line, p)) {
    no_try_due(line, p);
    return false;
  }
  if (line.reconnect_at_ms < 0) {
    schedule_next_try(line, p);
    return false;
  }
  if (now_ms(p) < line.reconnect_at_ms) return false;
  if (try_again(line, screen)) return true;
  if (line.connect_given_up == ConnectGivenUp::by_escape) {
    // Escape in the connection's box ends the automatic tries until the user asks again.
    line.reconnect_stopped = true;
    message_box(screen, AUTO_STOPPED);
    return true;
  }
  schedule_next_try(line, p);
  return true;
}

}  // namespace chat3
