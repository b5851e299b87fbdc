// A received line in two steps: the analysis (speaker, own echo, command response, mention,
// highlight, what is shown, logged and rung), a pure function of the line and what it is
// given; then the delivery to the member list, the windows, the single display area, the
// backscroll, the log and the bell.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "files/files_state.h"
#include "incoming/incoming_state.h"
#include "members/members_state.h"
#include "screen/screen.h"
#include "windows/windows_state.h"

namespace chat3 {

constexpr uint8_t HIGHLIGHT_ATTR = 0x2F;  // bright white on green: a highlighted speaker
constexpr uint8_t MENTION_ATTR = 0x6F;    // bright white on yellow: the line mentions the user
constexpr int PIECE_COLUMNS = 79;

// What the analysis of a line reads besides the line itself.
struct LineContext {
  std::string_view pattern;  // the current delimiter pattern
  std::string_view last_sent_line;
  bool own_line_awaited = false;  // the broadcast of last_sent_line has not come back yet
  std::string_view my_handle;  // as learned so far; empty: not known yet
  std::span<const SpeakerField> aliases;
  std::span<const SpeakerField> highlights;  // 20-byte handles; empty entries are free
  uint16_t log_mode = 0;
  uint16_t show_commands = 0;
  uint16_t bell_mode = 0;
  uint16_t auto_assign = 0;
  uint16_t highlight_mentions = 0;
  bool offline = false;
};

LineAnalysis analyse_line(std::string_view line, const LineContext& context);
// A received line in incoming_line, in two steps. The analysis (kept in in.line) with the
// user-list capture and the handle it teaches: its own_line says the awaited broadcast came
// back, which the caller tells the input before the delivery.
const LineAnalysis& analyse_received_line(IncomingState& in, MembersState& members, Screen& screen,
                                          const LineContext& context);
// Then the delivery by that analysis; incoming_line is emptied.
void deliver_analysed_line(IncomingState& in, MembersState& members, WindowsState& windows, LogState& log,
                           Screen& screen);

// The handle (without its trailing blanks) or one of the aliases occurs in the text; an
// empty handle or alias never matches.
bool mentions_me(std::string_view text, std::string_view my_handle, std::span<const SpeakerField> aliases);
uint8_t colour_attribute(ColourClass c);
// The line in 79-column pieces, by the analysis in in.line: logged, shown in the single
// display area, kept.
void show_and_log_line(const IncomingState& in, const WindowsState& windows, LogState& log, Screen& screen,
                       std::string_view line);
// The line under way as the provisional last rows of the single display area, in place of
// the rows it showed before: not kept, not logged. Its completed line replaces those rows.
void show_prompt(IncomingState& in, const WindowsState& windows, Screen& screen, uint8_t attr);
// The area was drawn anew from the stored lines, without a shown prompt: it is shown again
// when due, and its line takes no rows it held.
void prompt_drawn_over(IncomingState& in);
// HANDLE.TXT in the program directory: up to 10 other names of the user.
void load_aliases(IncomingState& in, Platform& p, std::string_view program_dir);

// The first piece of at most `columns` display columns (a double-byte character is never
// split); `rest` is what follows.
struct ScreenPiece {
  std::string_view piece;
  std::string_view rest;
};
ScreenPiece cut_piece(std::string_view text, int columns);

}  // namespace chat3
