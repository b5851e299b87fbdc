#include "settings/restarts.h"

#include <string>
#include <string_view>

#include "base/sjis_literal.h"
#include "line/takeover.h"
#include "screen/pointer.h"
#include "screen/popups.h"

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

void restart_line(LineState& line, Screen& screen) {
  Platform& p = screen.platform;
  open_status_box(screen, SETTING_NOTICE);
  const std::string held = line.owns_line ? take_received(p) : std::string();
  stop_line(line, p);
  remember_mouse_cell(screen);
  mouse_end(screen);
  start_line(line, screen);
  give_back_received(p, held);
  mouse_start(screen);
  restore_mouse_cell(screen);
  close_status_box(screen);
}

void restart_mouse(Environment& env, Screen& screen, uint16_t use_mouse) {
  open_status_box(screen, SETTING_NOTICE);
  hide_pointer(screen);
  mouse_end(screen);
  env.use_mouse = use_mouse;
  mouse_start(screen);
  close_status_box(screen);
}

}  // namespace chat3
