// Function 15: the shown file goes to the service line by line from its top line shown, each
// line waiting for the service's answer before the next.
#include "commands/file_view.h"
#include "base/sjis_literal.h"
#include "commands/view_file.h"
#include "disk/text_lines.h"
#include "input/sending.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr int SENT_COLUMNS = 256;
constexpr std::string_view SENDING = "送信中(ESC=中止)"_sjis;

}  // namespace

void send_file_function(RunState& rs) {
  if (!file_shown(rs)) return bell(rs.platform);
  hide_pointer(rs);
  flush_input(rs);
  open_status_box(rs, SENDING);
  stand_before_top(rs);
  int read = 0;
  bool refused = false;
  LineText line;
  Screen screen = screen_of(rs);
  for (LineStep step; (step = next_text_line(rs.platform, rs.commands.view_file, line)) != LineStep::none;) {
    ++read;
    // A blank in its place would go out as if it were the line.
    if (step == LineStep::refused) {
      refused = true;
      break;
    }
    FittedLine fitted = fit_line(line.view(), SENT_COLUMNS);
    // A bare line end is never sent: an empty line goes as one blank.
    if (fitted.piece.empty()) fitted.piece.assign(" ");
    if (!send_and_pace(rs.input, rs.incoming, rs.line, screen, fitted.piece.view())) break;
  }
  move_back_lines(rs, read);
  close_status_box(rs);
  if (refused) message_box(rs, TEXT_LONG_LINE);
  flush_typeahead(rs);
}

}  // namespace chat3
