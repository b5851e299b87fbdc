#include "settings/restarts.h"

#include <string>
#include <string_view>

#include "base/sjis_literal.h"
#include "line/takeover.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr std::string_view SETTING_NOTICE = "設定中"_sjis;

// Closing the line frees its rings: what the service sent while the menu was up, and the
// program has not read yet, is held across the restart instead of being lost.
std::string take_received(Platform& p) {
  std::string held;
  while (held.size() < RECEIVE_RING && byte_ready(p)) held += static_cast<char>(recv_byte(p));
  return held;
}

void give_back_received(Platform& p, std::string_view held) {
  for (const char b : held) line_received(p, static_cast<uint8_t>(b));
}

}  // namespace

void restart_line(RunState& rs) {
  open_status_box(rs, SETTING_NOTICE);
  const std::string held = rs.line.owns_line ? take_received(rs.platform) : std::string();
  stop_line(rs.line, rs.platform);
  remember_mouse_cell(rs);
  mouse_end(rs);
  Screen screen = screen_of(rs);
  start_line(rs.line, screen);
  give_back_received(rs.platform, held);
  mouse_start(rs);
  restore_mouse_cell(rs);
  close_status_box(rs);
}

void restart_mouse(RunState& rs, uint16_t use_mouse) {
  open_status_box(rs, SETTING_NOTICE);
  hide_pointer(rs);
  mouse_end(rs);
  rs.env.use_mouse = use_mouse;
  mouse_start(rs);
  close_status_box(rs);
}

}  // namespace chat3
