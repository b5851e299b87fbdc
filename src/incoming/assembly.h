// Received line assembly and the split of a line into speaker and text.
#pragma once
#include <string_view>

#include "base/text.h"
#include "incoming/incoming_state.h"
#include "screen/screen.h"
#include "state/environment.h"

namespace chat3 {

struct SpeakerSplit {
  SpeakerField speaker;  // empty when the line does not fit the pattern
  LineBuffer text;       // the text after the speaker, or the whole line
};

// The received bytes that are here into the line being assembled, up to the end of one
// line (1 KiB at most). True when a byte was there to take; line_began tells whether a line
// got under way in the pass (whether or not it also ended there).
bool poll_line(IncomingState& in, Platform& p);
// Adds one received byte, or ends the line on a line feed. A lead byte pairs only with a
// byte that can follow it, and an escape sequence is dropped byte by byte however the reads
// split it.
// An ended line goes to the line_ended hook.
void receive_byte(IncomingState& in, uint8_t b);
// A received line has begun and not ended: text collected, or a lead byte or an escape
// sequence waiting for the rest of its bytes.
bool line_under_way(const IncomingState& in);
// incoming_line, as it stands, to the line_ended hook (which empties it).
void end_received_line(IncomingState& in);

// How long a line under way must stand still to count as a prompt.
constexpr int PROMPT_IDLE_MS = 150;
// The line under way has text and has taken no byte for PROMPT_IDLE_MS: a prompt that waits
// for an answer, not a line in progress.
bool line_is_prompt(const IncomingState& in, int64_t now_ms);
// When the line under way is due to be shown as a prompt (again, once it grew); -1: not due.
int64_t prompt_due_ms(const IncomingState& in);
// The text reads like a password prompt ("password", "passwd" in any case, "パスワード", "暗証").
bool reads_like_password(std::string_view text);

// Splits by the given pattern (the run's is current_pattern).
SpeakerSplit split_speaker(std::string_view pattern, std::string_view line);
// Blanks trimmed, control bytes and lone lead bytes dropped, cut to 20 bytes, padded.
SpeakerField clean_speaker(std::string_view handle);

// Fills pattern_table from a list; false when the list breaks a rule (the patterns
// before the offending one stay in the table).
bool parse_pattern_list(IncomingState& in, std::string_view list);
// After the settings are final: parse delimiter_list, take entry delimiter_index.
void select_pattern(IncomingState& in, Environment& env);
// The display form: '[::handle]', '～<handle>', ' handle>'.
Text<40> pattern_sample(std::string_view pattern);
// The pattern chooser of the settings menu.
void choose_pattern(IncomingState& in, Screen& screen, Environment& env, int row, int col);

}  // namespace chat3
