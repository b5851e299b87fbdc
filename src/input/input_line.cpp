// The two-row input line.
#include "input/input_line.h"

#include "base/sjis_literal.h"
#include "input/sending.h"
#include "line/takeover.h"
#include "screen/geometry.h"
#include "screen/line_editor.h"

namespace chat3 {
namespace {

constexpr const char* PROMPT_WORD = "入力"_sjis;
constexpr const char* PROMPT_SIGN = "＞"_sjis;
constexpr uint8_t REVERSE_WHITE = 0x70;

}  // namespace

void init_line_editor(InputState& input, ScreenState& screen) {
  auto& e = screen.editor.live;
  e = LineEditor{};
  input.line_slot_2 = e;
  input.active_line = 0;
}

void show_input_prompt(const InputState& input, Screen& screen) {
  auto& p = screen.platform;
  at(p, input_row(p), 1);
  put_text_in(p, input.active_line == 0 ? NORMAL_ATTR : REVERSE_WHITE, PROMPT_WORD);
  put_text_in(p, NORMAL_ATTR, PROMPT_SIGN);
}

InputText edit_input_line(Screen& screen) { return edit_line_at(screen, input_row(screen.platform), INPUT_COL); }

bool hold_input_line(LineState& line, Screen& screen) {
  if (line_lost(line, screen.platform)) {
    tell_line_lost(line, screen);
  } else if (!refuse_unsendable(line, screen, input_line_text(screen).size())) {
    return false;
  }
  screen.state.current_key = 0;
  return true;
}

// Inside a dialog field the switch would put a whole input line in the field's place.
void switch_line(InputState& input, Screen& screen) {
  ScreenState& ss = screen.state;
  if (ss.keyboard_mode != KeyboardMode::input_line) return;
  // The text and its cursor change places; the line's place on the screen stays.
  const int16_t row = ss.editor.live.start_row, col = ss.editor.live.start_col;
  if (input.active_line == 0) {
    input.line_slot_1 = ss.editor.live;
    ss.editor.live = input.line_slot_2;
    input.active_line = 1;
  } else {
    input.line_slot_2 = ss.editor.live;
    ss.editor.live = input.line_slot_1;
    input.active_line = 0;
  }
  ss.editor.live.start_row = row;
  ss.editor.live.start_col = col;
  show_input_prompt(input, screen);
  redraw_line(screen);
}

}  // namespace chat3
