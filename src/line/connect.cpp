#include "line/connect.h"

#include <algorithm>

#include "base/text_scan.h"
#include "screen/popups.h"
#include "screen/serving.h"

namespace chat3 {
namespace {

// に接続中（ESCで中止）
constexpr std::string_view CONNECTING = "\x82\xc9\x90\xda\x91\xb1\x92\x86\x81iESC\x82\xc5\x92\x86\x8e~\x81j";
// ：ホスト名が見つかりません
constexpr std::string_view NO_SUCH_HOST =
    "\x81""F\x83z\x83X\x83g\x96\xbc\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// ：アドレスの書式が誤りです（tcp:ホスト:ポート）
constexpr std::string_view BAD_ADDRESS =
    "\x81""F\x83""A\x83h\x83\x8c\x83X\x82\xcc\x8f\x91\x8e\xae\x82\xaa\x8c\xeb\x82\xe8\x82\xc5\x82\xb7\x81itcp:\x83z"
    "\x83X\x83g:\x83|\x81[\x83g\x81j";
// ：接続を拒否されました
constexpr std::string_view REFUSED = "\x81""F\x90\xda\x91\xb1\x82\xf0\x8b\x91\x94\xdb\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd";
// ：ホストに届きません
constexpr std::string_view UNREACHABLE = "\x81""F\x83z\x83X\x83g\x82\xc9\x93\xcd\x82\xab\x82\xdc\x82\xb9\x82\xf1";
// ：接続できません
constexpr std::string_view FAILED = "\x81""F\x90\xda\x91\xb1\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
// ：接続を中止しました
constexpr std::string_view CANCELLED = "\x81""F\x90\xda\x91\xb1\x82\xf0\x92\x86\x8e~\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// ：時間内に接続できません
constexpr std::string_view TOO_SLOW =
    "\x81""F\x8e\x9e\x8a\xd4\x93\xe0\x82\xc9\x90\xda\x91\xb1\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";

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
