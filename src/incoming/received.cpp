#include "incoming/received.h"

#include <algorithm>

#include "base/text_scan.h"
#include "disk/text_lines.h"
#include "files/log.h"
#include "incoming/assembly.h"
#include "members/highlight.h"
#include "members/member_list.h"
#include "members/user_list.h"
#include "screen/backscroll.h"
#include "screen/geometry.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/views.h"
#include "windows/layout.h"
#include "windows/routing.h"

namespace chat3 {
namespace {

// The bell modes this step rings for; mode 2 (new speakers) rings in the member list.
constexpr uint16_t BELL_EVERY_LINE = 1;
constexpr uint16_t BELL_MENTIONS = 3;

// Under an open view only the live rows below its separator take received lines.
int area_top(const Screen& screen) {
  return screen.state.view_mode != ViewMode::none ? separator_row(screen.platform) + 1 : 1;
}

void show_piece(Screen& screen, std::string_view padded, uint8_t attr) {
  Platform& p = screen.platform;
  const int top = area_top(screen);
  const int bottom = area_rows(p);
  scroll_up(p, top, bottom - top + 1);
  at(p, bottom, 1);
  erase_to_end_of_row(p);
  set_attribute(p, attr);
  put_text(p, padded);
}

// A piece over a row the shown prompt holds: the prompt's rows are replaced, not scrolled.
void show_piece_at(Screen& screen, int row, std::string_view padded, uint8_t attr) {
  Platform& p = screen.platform;
  at(p, row, 1);
  erase_to_end_of_row(p);
  set_attribute(p, attr);
  put_text(p, padded);
}

Text<LINE_TEXT> padded_piece(std::string_view piece) {
  Text<LINE_TEXT> padded(piece);
  while (padded.size() < LINE_TEXT) padded.append_char(' ');
  return padded;
}

int piece_count(std::string_view line) {
  int n = 0;
  for (std::string_view rest = line; !rest.empty(); ++n) {
    const ScreenPiece cut = cut_piece(rest, PIECE_COLUMNS);
    if (cut.piece.empty()) break;
    rest = cut.rest;
  }
  return n;
}

}  // namespace

ScreenPiece cut_piece(std::string_view text, int columns) {
  // Bytes equal columns in Shift-JIS.
  const std::string_view piece = leading_chars(text, static_cast<size_t>(columns));
  return {piece, text.substr(piece.size())};
}

bool mentions_me(std::string_view text, std::string_view my_handle, std::span<const SpeakerField> aliases) {
  const std::string_view me = trim_trailing_blanks(my_handle);
  if (!me.empty() && contains_text(text, me)) return true;
  for (const SpeakerField& alias : aliases)
    if (!alias.empty() && contains_text(text, alias.view())) return true;
  return false;
}

LineAnalysis analyse_line(std::string_view line, const LineContext& c) {
  LineAnalysis a;
  const SpeakerSplit split = split_speaker(c.pattern, line);
  a.speaker = split.speaker;
  a.message_text = split.text;
  a.has_speaker = !a.speaker.empty();
  // Only the first equal line after the send: later ones are members repeating it.
  a.own_line = c.own_line_awaited && a.has_speaker && a.message_text.view() == c.last_sent_line;
  a.command_response = a.has_speaker && is_command_text(a.message_text.view());
  if (a.own_line && a.has_speaker) a.learned_handle = a.speaker;

  a.show_line = !a.command_response || c.show_commands == 1;
  a.log_this_line = a.command_response ? c.log_mode == 2 : c.log_mode != 0;
  // While online the user's own handle does not take a free member window by itself.
  a.may_register = a.has_speaker && c.auto_assign != 0 && !(a.own_line && !c.offline);

  a.highlighted = is_highlighted(c.highlights, a.speaker.view());
  // The user naming themself is no mention.
  a.users_own = a.own_line || (a.has_speaker && !c.my_handle.empty() && a.speaker.view() == c.my_handle);
  a.names_user = !a.users_own && mentions_me(a.message_text.view(), c.my_handle, c.aliases);
  a.mentions_user = c.highlight_mentions != 0 && a.names_user;
  // The mention bell hears the user named even where mentions are not coloured.
  const bool rings_for_me = a.highlighted || a.names_user;
  a.ring_bell = a.has_speaker && a.show_line &&
                (c.bell_mode == BELL_EVERY_LINE || (c.bell_mode == BELL_MENTIONS && rings_for_me));
  if (a.has_speaker && a.highlighted) a.colour_class = ColourClass::highlighted_speaker;
  else if (a.has_speaker && a.mentions_user) a.colour_class = ColourClass::mentions_user;
  return a;
}

const LineAnalysis& analyse_received_line(IncomingState& in, MembersState& members, Screen& screen,
                                          const LineContext& context) {
  hide_pointer(screen);
  capture_user_list(members, context.offline, in.incoming_line.view());

  in.line = analyse_line(in.incoming_line.view(), context);
  if (!in.line.learned_handle.empty()) in.my_handle = in.line.learned_handle;
  return in.line;
}

void deliver_analysed_line(IncomingState& in, MembersState& members, WindowsState& windows, LogState& log,
                           Screen& screen) {
  LineAnalysis& a = in.line;
  if (a.has_speaker) {
    add_member(members, screen, a.speaker.view());
    if (a.ring_bell) bell(screen.platform);
    if (a.show_line) a.window_slot = route_speaker(windows, screen, a.speaker.view(), a.may_register);
  }
  if (a.show_line)
    show_line_in_windows(windows, screen, a.window_slot, in.incoming_line.view(), a.message_text.view(), a.has_speaker);
  show_and_log_line(in, windows, log, screen, in.incoming_line.view());
  if (a.show_line) note_line_behind_view(screen, a.colour_class != ColourClass::normal);
  if (in.cut_bytes > 0 && a.log_this_line) log_cut(log, screen, in.cut_bytes);
  in.incoming_line.clear();
  in.prompt_rows = 0;
  in.prompt_current = false;
  in.line_prompted = false;
}

void show_prompt(IncomingState& in, const WindowsState& windows, Screen& screen, uint8_t attr) {
  in.prompt_current = true;
  in.line_prompted = true;
  if (!is_single_area(windows)) return;
  Platform& p = screen.platform;
  const int top = area_top(screen);
  const int bottom = area_rows(p);
  const int live_rows = bottom - top + 1;
  const int rows = std::min(piece_count(in.incoming_line.view()), live_rows);
  hide_pointer(screen);
  while (in.prompt_rows < rows) {
    scroll_up(p, top, live_rows);
    ++in.prompt_rows;
  }
  std::string_view rest = in.incoming_line.view();
  for (int i = 0; i < piece_count(in.incoming_line.view()) - rows; ++i) rest = cut_piece(rest, PIECE_COLUMNS).rest;
  for (int row = bottom - in.prompt_rows + 1; row <= bottom && !rest.empty(); ++row) {
    const ScreenPiece cut = cut_piece(rest, PIECE_COLUMNS);
    rest = cut.rest;
    show_piece_at(screen, row, padded_piece(cut.piece).view(), attr);
  }
  set_normal(p);
}

void prompt_drawn_over(IncomingState& in) {
  in.prompt_rows = 0;
  in.prompt_current = false;
}

uint8_t colour_attribute(ColourClass c) {
  switch (c) {
    case ColourClass::highlighted_speaker: return HIGHLIGHT_ATTR;
    case ColourClass::mentions_user: return MENTION_ATTR;
    case ColourClass::normal: break;
  }
  return NORMAL_ATTR;
}

void show_and_log_line(const IncomingState& in, const WindowsState& windows, LogState& log, Screen& screen,
                       std::string_view line) {
  const LineAnalysis& a = in.line;
  Platform& p = screen.platform;
  const uint8_t attr = colour_attribute(a.colour_class);

  // The rows a shown prompt of this line holds take its first pieces.
  const bool single = is_single_area(windows);
  const int bottom = area_rows(p);
  int prompt_row = single ? bottom - in.prompt_rows + 1 : bottom + 1;
  std::string_view rest = line;
  while (!rest.empty()) {
    const ScreenPiece cut = cut_piece(rest, PIECE_COLUMNS);
    if (cut.piece.empty()) break;  // cannot happen with 79 columns; guards the loop
    rest = cut.rest;
    if (a.log_this_line) log_piece(log, screen, cut.piece);
    if (!a.show_line) continue;
    const Text<LINE_TEXT> padded = padded_piece(cut.piece);
    if (single && prompt_row <= bottom) show_piece_at(screen, prompt_row++, padded.view(), attr);
    else if (single) show_piece(screen, padded.view(), attr);
    set_normal(p);
    store_line(screen, attr, padded.view());
  }
  // A prompt whose line is not shown after all leaves no provisional text behind.
  for (; single && prompt_row <= bottom; ++prompt_row) {
    at(p, prompt_row, 1);
    erase_to_end_of_row(p);
  }
}

void load_aliases(IncomingState& in, Platform& p, std::string_view program_dir) {
  in.alias_count = 0;
  std::string path(program_dir);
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
  LineText line;
  // A line too long to read is passed over; the names after it still count.
  for (LineStep step; in.alias_count < ALIAS_SLOTS && (step = next_text_line(p, h, line)) != LineStep::none;) {
    if (step == LineStep::refused) continue;
    const FittedLine fitted = fit_line(line.view(), SPEAKER_BYTES);
    in.alias_list[in.alias_count++].assign(fitted.piece.view());
  }
  close_file(p, h);
  clear_error(p);
}

}  // namespace chat3
