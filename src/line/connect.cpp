#include "line/connect.h"

#include <algorithm>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "screen/popups.h"
#include "screen/serving.h"

namespace chat3 {
namespace {

constexpr std::string_view CONNECTING = "に接続中（ESCで中止）"_sjis;
constexpr std::string_view NO_SUCH_HOST = "：ホスト名が見つかりません"_sjis;
constexpr std::string_view BAD_ADDRESS = "：アドレスの書式が誤りです（tcp:ホスト:ポート）"_sjis;
constexpr std::string_view REFUSED = "：接続を拒否されました"_sjis;
constexpr std::string_view UNREACHABLE = "：ホストに届きません"_sjis;
constexpr std::string_view FAILED = "：接続できません"_sjis;
constexpr std::string_view CANCELLED = "：接続を中止しました"_sjis;
constexpr std::string_view TOO_SLOW = "：時間内に接続できません"_sjis;

std::string with_address(const LineAddress& a, std::string_view words) {
  // The address is the user's own setting: only its printable ASCII is shown.
  std::string shown;
  for (char c : address_text(a)) shown += (c > 0x20 && c < 0x7F) ? c : '?';
  // The address gets what the words leave of the box.
  const size_t room = BOX_TEXT_MAX - std::min(BOX_TEXT_MAX, words.size());
  return std::string(leading_chars(shown, room)) + std::string(words);
}

}  // namespace

std::string connect_failure_text(const LineAddress& address, LineConnect why, ConnectGivenUp given_up) {
  if (!address.valid) return with_address(address, BAD_ADDRESS);
  if (given_up == ConnectGivenUp::by_escape) return with_address(address, CANCELLED);
  if (given_up == ConnectGivenUp::by_time_limit) return with_address(address, TOO_SLOW);
  switch (why) {
    case LineConnect::no_such_host: return with_address(address, NO_SUCH_HOST);
    case LineConnect::refused: return with_address(address, REFUSED);
    case LineConnect::unreachable: return with_address(address, UNREACHABLE);
    default: return with_address(address, FAILED);
  }
}

void wait_for_connection(LineState& line, Screen& screen) {
  Platform& p = screen.platform;
  line.connect_given_up = ConnectGivenUp::no;
  if (!line_connecting(p)) return;
  // The box shows even over the start-up's own, which comes back when it closes.
  const CoveredStatus below = open_status_box_on_top(screen, with_address(p.line.address, CONNECTING));
  const int64_t limit = now_ms(p) + CONNECT_LIMIT_MS;
  while (line_connecting(p)) {
    if (escape_pressed(screen)) {
      line.connect_given_up = ConnectGivenUp::by_escape;
    } else if (now_ms(p) >= limit) {
      line.connect_given_up = ConnectGivenUp::by_time_limit;
    } else {
      serve_and_wait(screen, Serving{}, Deadline::at(std::min(limit, now_ms(p) + TICK_MS)));
      follow_connection(p);
      continue;
    }
    abandon_connection(p);
  }
  close_status_box_on_top(screen, below);
}

void report_connect_failure(LineState& line, Screen& screen) {
  const SerialLine& l = screen.platform.line;
  // A line refused before the address was tried has had its reason told already.
  if (l.address.kind == LineKind::device || !l.failed || l.failure.error != 0) return;
  const std::string text = connect_failure_text(l.address, l.connect_result, line.connect_given_up);
  message_box(screen, text);
  // Said again on standard error at the exit, like a device that would not open.
  line.failure_reason.assign(leading_chars(text, decltype(line.failure_reason)::capacity));
}

}  // namespace chat3
