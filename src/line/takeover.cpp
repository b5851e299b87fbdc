#include "line/takeover.h"

#include <string>

#include "line/connect.h"
#include "screen/popups.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr char PORT_WORD[] = "\x92\xca\x90\x4d\x83\x7c\x81\x5b\x83\x67";  // 通信ポート
constexpr char CANNOT_OPEN[] =                                             // がオープンできません
    "\x82\xaa\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
constexpr char LINE_LOST[] =  // 回線が切断されました
    "\x89\xf1\x90\xfc\x82\xaa\x90\xd8\x92\x66\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd";

void report_open_failure(RunState& rs) {
  auto& p = rs.platform;
  std::string text = PORT_WORD;
  wide_digits(p, true);
  text += number_text(p, rs.env.port + 1);
  wide_digits(p, false);
  text += CANNOT_OPEN;
  message_box(rs, text);
}

}  // namespace

void start_line(RunState& rs) {
  auto& p = rs.platform;
  rs.line_open = true;
  rs.line.loss_told = false;
  // Offline from the start ("/F"): the port is not touched at all.
  if (!rs.owns_line || rs.offline) return;
  set_defaults(p);
  set_port(p, rs.env.port);
  if (rs.env.line_speed == 0)
    keep_line_parameters(p, true);
  else
    set_speed(p, rs.env.line_speed);
  set_terminator(p, 13);
  open_line(p);
  wait_for_connection(rs);
  if (open_failed(p)) {
    report_open_failure(rs);
    report_connect_failure(rs);
    rs.offline = true;
  }
}

void stop_line(RunState& rs) {
  auto& p = rs.platform;
  if (!rs.line_open) return;
  if (rs.owns_line) {
    close_line(p);
    restore_uart(p);
  }
  keep_line_parameters(p, false);
  rs.line_open = false;
}

bool line_lost(const RunState& rs) { return rs.line_open && !rs.offline && line_dead(rs.platform); }

bool notice_line_loss(RunState& rs) {
  if (rs.line.loss_told || !line_lost(rs)) return false;
  rs.line.loss_told = true;
  tell_line_lost(rs);
  return true;
}

void tell_line_lost(RunState& rs) { message_box(rs, LINE_LOST); }

}  // namespace chat3
