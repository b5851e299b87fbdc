#include "settings/restarts.h"

#include <string_view>

#include "line/takeover.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

// "設定中"
constexpr std::string_view SETTING_NOTICE = "\x90\xdd\x92\xe8\x92\x86";

}  // namespace

void restart_line(RunState& rs) {
  open_status_box(rs, SETTING_NOTICE);
  stop_line(rs);
  remember_mouse_cell(rs);
  mouse_end(rs);
  start_line(rs);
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
