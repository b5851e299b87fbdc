// The two-row input line.
#include "input/input_line.h"

#include "base/sjis_literal.h"
#include "input/sending.h"
#include "line/takeover.h"
#include "screen/line_editor.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr const char* PROMPT_WORD = "入力"_sjis;
constexpr const char* PROMPT_SIGN = "＞"_sjis;
constexpr uint8_t REVERSE_WHITE = 0x70;

}  // namespace

void init_line_editor(RunState& rs) {
  auto& e = rs.screen.editor.live;
  e = LineEditor{};
  rs.input.line_slot_2 = e;
  rs.input.active_line = 0;
}

void show_input_prompt(RunState& rs) {
  auto& p = rs.platform;
  at(p, INPUT_ROW, 1);
  put_text_in(p, rs.input.active_line == 0 ? NORMAL_ATTR : REVERSE_WHITE, PROMPT_WORD);
  put_text_in(p, NORMAL_ATTR, PROMPT_SIGN);
}

InputText edit_input_line(RunState& rs) { return edit_line_at(rs, INPUT_ROW, INPUT_COL); }

bool hold_input_line(RunState& rs) {
  if (line_lost(rs.line, rs.platform)) {
    Screen screen = screen_of(rs);
    tell_line_lost(rs.line, screen);
  } else if (!refuse_unsendable(rs, input_line_text(rs).size())) {
    return false;
  }
  rs.screen.current_key = 0;
  return true;
}

// Inside a dialog field the switch would put a whole input line in the field's place.
void switch_line(RunState& rs) {
  if (rs.screen.keyboard_mode != KeyboardMode::input_line) return;
  auto& in = rs.input;
  if (in.active_line == 0) {
    in.line_slot_1 = rs.screen.editor.live;
    rs.screen.editor.live = in.line_slot_2;
    in.active_line = 1;
  } else {
    in.line_slot_2 = rs.screen.editor.live;
    rs.screen.editor.live = in.line_slot_1;
    in.active_line = 0;
  }
  show_input_prompt(rs);
  redraw_line(rs);
}

}  // namespace chat3
