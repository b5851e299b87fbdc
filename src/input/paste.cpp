#include "input/paste.h"

#include <string>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "input/sending.h"
#include "screen/chooser.h"
#include "screen/geometry.h"
#include "screen/labels.h"
#include "screen/line_editor.h"

namespace chat3 {
namespace {

constexpr std::string_view SEND_QUESTION = " 行を送信しますか"_sjis;
constexpr std::string_view SEND_OPTIONS = "_は_い いいえ"_sjis;

// The lines of a paste, each cut into pieces the input line holds, so that nothing is lost; a
// last line feed ends the last line and starts none.
std::deque<InputText> pasted_lines(std::string_view text) {
  std::deque<InputText> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view one = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    do {
      const std::string_view piece = leading_chars(one, INPUT_CAPACITY);
      lines.emplace_back(piece);
      one.remove_prefix(piece.size());
    } while (!one.empty());
  }
  return lines;
}

void type_in(Screen& screen, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const KeyCode c = char_at(text, i);
    insert_char(screen, c);
    i += code_size(c);
  }
}

}  // namespace

void paste_into_input_line(InputState& input, IncomingState& in, LineState& line, Screen& screen,
                           std::string_view text) {
  std::deque<InputText> lines = pasted_lines(text);
  if (lines.empty()) return;
  if (lines.size() > 1) {
    const std::string title = std::to_string(lines.size()) + std::string(SEND_QUESTION);
    if (choose_option(screen, SEND_OPTIONS, title, label_row(screen.platform), INPUT_COL, 1) == 1) {
      for (const InputText& l : lines)
        if (!send_line_to_service(input, in, line, screen, l.view())) break;
      return;
    }
  }
  type_in(screen, lines.front().view());
  lines.pop_front();
  if (!lines.empty()) input.pasted_lines = std::move(lines);
}

void paste_into_field(Screen& screen, std::string_view text) {
  const std::deque<InputText> lines = pasted_lines(text);
  if (!lines.empty()) type_in(screen, lines.front().view());
}

void bring_next_pasted_line(InputState& input, Screen& screen) {
  if (input.pasted_lines.empty()) return;
  // As a paste of one line, taken once the next edit has begun.
  queue_paste(screen.platform, input.pasted_lines.front().view());
  input.pasted_lines.pop_front();
}

}  // namespace chat3
