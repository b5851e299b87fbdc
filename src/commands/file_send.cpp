// Function 15: the shown file goes to the service line by line from its top line shown, each
// line waiting for the service's answer before the next.
#include "commands/file_view.h"
#include "base/sjis_literal.h"
#include "commands/view_file.h"
#include "disk/text_lines.h"
#include "input/sending.h"
#include "screen/pointer.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr int SENT_COLUMNS = 256;
constexpr std::string_view SENDING = "送信中(ESC=中止)"_sjis;

}  // namespace

void send_file_function(CommandsState& c, InputState& input, IncomingState& incoming, LineState& line_state,
                        Screen& screen) {
  Platform& p = screen.platform;
  if (!file_shown(c, screen.state)) return bell(p);
  hide_pointer(screen);
  flush_input(screen);
  open_status_box(screen, SENDING);
  stand_before_top(c, p);
  int read = 0;
  bool refused = false;
  LineText line;
  for (LineStep step; (step = next_text_line(p, c.view_file, line)) != LineStep::none;) {
    ++read;
    // A blank in its place would go out as if it were the line.
    if (step == LineStep::refused) {
      refused = true;
      break;
    }
    FittedLine fitted = fit_line(line.view(), SENT_COLUMNS);
    // A bare line end is never sent: an empty line goes as one blank.
    if (fitted.piece.empty()) fitted.piece.assign(" ");
    if (!send_and_pace(input, incoming, line_state, screen, fitted.piece.view())) break;
  }
  move_back_lines(c, p, read);
  close_status_box(screen);
  if (refused) message_box(screen, TEXT_LONG_LINE);
  flush_typeahead(screen);
}

}  // namespace chat3
