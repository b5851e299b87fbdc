#include "incoming/received.h"

#include "files/log.h"
#include "files/pointer.h"
#include "incoming/assembly.h"
#include "incoming/members.h"
#include "incoming/text_scan.h"
#include "members/highlight.h"
#include "members/user_list.h"
#include "screen/backscroll.h"
#include "screen/popups.h"
#include "windows/windows.h"

namespace chat3 {
namespace {

void show_piece(RunState& rs, std::string_view padded, uint8_t attr) {
  Platform& p = rs.platform;
  const int top = rs.view_mode != ViewMode::none ? LIVE_TOP : 1;
  scroll_up(p, top, AREA_ROWS - top + 1);
  at(p, AREA_ROWS, 1);
  erase_to_end_of_row(p);
  set_attribute(p, attr);
  put_text(p, padded);
}

}  // namespace

ScreenPiece cut_piece(std::string_view text, int columns) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = char_bytes(text, i);
    if (i + n > static_cast<size_t>(columns)) break;  // bytes equal columns in Shift-JIS
    i += n;
  }
  return {text.substr(0, i), text.substr(i)};
}

bool is_command_text(std::string_view text) {
  const size_t bar = find_char(text, '|');
  if (bar == std::string_view::npos) return false;
  const size_t open = find_char(text, '[', bar + 1);
  return open != std::string_view::npos && find_char(text, ']', open + 1) != std::string_view::npos;
}

bool mentions_me(const RunState& rs, std::string_view text) {
  if (rs.env.highlight_mentions == 0) return false;
  const std::string_view me = trim_trailing_blanks(rs.incoming.my_handle.view());
  if (!me.empty() && contains_text(text, me)) return true;
  for (int i = 0; i < rs.incoming.alias_count; ++i) {
    const std::string_view alias = rs.incoming.alias_list[i].view();
    if (!alias.empty() && contains_text(text, alias)) return true;
  }
  return false;
}

void handle_received_line(RunState& rs) {
  IncomingState& in = rs.incoming;
  LineAnalysis& a = in.line;
  const Environment& env = rs.env;

  hide_pointer(rs);
  capture_user_list(rs, in.incoming_line.view());

  a.show_line = true;
  a.log_this_line = env.log_mode != 0;

  const SpeakerSplit split = split_speaker(rs, in.incoming_line.view());
  a.speaker = split.speaker;
  a.message_text = split.text;
  a.own_line = rs.input.line_sent && a.message_text.view() == rs.input.last_sent_line.view();

  if (!a.speaker.empty() && is_command_text(a.message_text.view())) {
    a.show_line = env.show_commands == 1;
    a.log_this_line = env.log_mode == 2;
  }
  if (a.own_line && !a.speaker.empty()) in.my_handle = a.speaker;

  a.has_speaker = false;
  a.window_slot = 0;
  if (!a.speaker.empty()) {
    add_member(rs, a.speaker.view());
    if (env.bell_mode == 1 && a.show_line) bell(rs.platform);
    // While online the user's own handle does not take a free member window by itself.
    const uint16_t auto_assign = rs.env.auto_assign;
    if (auto_assign != 0 && a.own_line && !rs.offline) rs.env.auto_assign = 0;
    if (a.show_line) a.window_slot = route_speaker(rs, a.speaker.view());
    rs.env.auto_assign = auto_assign;
    a.has_speaker = true;
  }
  if (a.show_line) show_in_windows(rs, a.window_slot);
  show_and_log_line(rs, in.incoming_line.view());
  in.incoming_line.clear();
}

void show_and_log_line(RunState& rs, std::string_view line) {
  LineAnalysis& a = rs.incoming.line;
  Platform& p = rs.platform;
  if (a.speaker.empty()) a.colour_class = 0;
  else if (is_highlighted(rs, a.speaker.view())) a.colour_class = 1;
  else if (mentions_me(rs, a.message_text.view())) a.colour_class = 2;
  else a.colour_class = 0;
  const uint8_t attr = a.colour_class == 1 ? HIGHLIGHT_ATTR : a.colour_class == 2 ? MENTION_ATTR : NORMAL_ATTR;

  std::string_view rest = line;
  while (!rest.empty()) {
    const ScreenPiece cut = cut_piece(rest, PIECE_COLUMNS);
    if (cut.piece.empty()) break;  // cannot happen with 79 columns; guards the loop
    rest = cut.rest;
    if (a.log_this_line) log_piece(rs, cut.piece);
    if (!a.show_line) continue;
    Text<LINE_TEXT> padded(cut.piece);
    while (padded.size() < LINE_TEXT) padded.append_char(' ');
    if (is_single_area(rs)) show_piece(rs, padded.view(), attr);
    set_normal(p);
    store_line(rs, attr, padded.view());
  }
}

void load_aliases(RunState& rs) {
  IncomingState& in = rs.incoming;
  Platform& p = rs.platform;
  in.alias_count = 0;
  std::string path(rs.program_dir.view());
  path += "HANDLE.TXT";
  if (!file_exists(p, path)) {
    clear_error(p);
    return;
  }
  const int h = open_file(p, path, OpenMode::read);
  if (h < 0) {
    clear_error(p);
    return;
  }
  Text<MAX_TEXT_LINE> line;
  while (in.alias_count < ALIAS_SLOTS && read_line(p, h, line)) {
    const FittedLine fitted = fit_line(line.view(), SPEAKER_BYTES);
    in.alias_list[in.alias_count++].assign(fitted.piece.view());
  }
  close_file(p, h);
  clear_error(p);
}

}  // namespace chat3
