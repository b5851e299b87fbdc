// The analysis of each received line: speaker, own echo, command response, mention; then
// the bell, the colour, the single display area, the backscroll and the log.
#pragma once
#include <string_view>

#include "app/run_state.h"

namespace chat3 {

constexpr uint8_t HIGHLIGHT_ATTR = 0x2F;  // bright white on green: a highlighted speaker
constexpr uint8_t MENTION_ATTR = 0x6F;    // bright white on yellow: the line mentions the user
constexpr int PIECE_COLUMNS = 79;

// Analyses incoming_line and empties it.
void handle_received_line(RunState& rs);
// "|", later "[", later still "]".
bool is_command_text(std::string_view text);
bool mentions_me(const RunState& rs, std::string_view text);
// The line in 79-column pieces: logged, shown in the single display area, kept.
void show_and_log_line(RunState& rs, std::string_view line);
// HANDLE.TXT in the program directory: up to 10 other names of the user.
void load_aliases(RunState& rs);

// The first piece of at most `columns` display columns (a double-byte character is never
// split); `rest` is what follows.
struct ScreenPiece {
  std::string_view piece;
  std::string_view rest;
};
ScreenPiece cut_piece(std::string_view text, int columns);

}  // namespace chat3
