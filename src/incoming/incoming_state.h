// The received line being assembled, the speaker split and the per-line analysis.
#pragma once
#include <array>
#include <cstdint>

#include "base/speaker_field.h"
#include "platform/platform.h"

namespace chat3 {

constexpr int LINE_BYTES = 2048;   // a received line keeps this much; the rest is cut
constexpr int CUT_MARK_BYTES = 10;  // "（以下略）" after a cut line
constexpr int PATTERN_SLOTS = 10;
constexpr int PATTERN_BYTES = 10;
constexpr int ALIAS_SLOTS = 10;

using LineBuffer = Text<LINE_BYTES + CUT_MARK_BYTES>;
using DelimiterPattern = Text<PATTERN_BYTES>;

enum class ColourClass { normal, highlighted_speaker, mentions_user };

// What the analysis of one received line decided; rebuilt for each line. Everything but
// window_slot comes from the line and what the analysis was given; window_slot is where the
// delivery routed the line.
struct LineAnalysis {
  SpeakerField speaker;    // empty: the line does not fit the pattern
  LineBuffer message_text;  // the text after the speaker, or the whole line
  bool has_speaker = false;
  bool own_line = false;          // the broadcast of the line the user sent last
  bool command_response = false;  // only a line with a speaker is one
  SpeakerField learned_handle;    // the user's own handle, taught by the echo; empty: none
  bool highlighted = false;       // the speaker is on the highlighting list
  bool users_own = false;         // the user's own line, or one under the user's handle
  bool names_user = false;        // another's text names the user
  bool mentions_user = false;     // the text names the user, and mentions are to be coloured
  ColourClass colour_class = ColourClass::normal;
  bool show_line = false;
  bool log_this_line = false;
  bool ring_bell = false;     // bell mode 1; a speaker new to the member list rings by itself
  bool may_register = false;  // the speaker may take a free member window
  int window_slot = 0;
};

// Where line assembly stands between two received bytes.
enum class LineAssembly : uint8_t {
  collecting,  // the next byte starts a character
  after_lead,  // a lead byte waits for its trail byte
  after_escape,   // an ESC: the next byte tells what follows
  in_csi,         // ESC [: dropped up to a letter
  in_sequence,    // ESC and intermediate bytes: dropped up to the final byte
  in_string,      // OSC, DCS, APC, PM or SOS: dropped up to BEL or ESC \ (ST)
  string_escape,  // an ESC inside a string
};

// What the end of a received line reaches above this folder: installed by app, which owns the
// records the delivery writes; called with its context.
struct ReceivedHooks {
  void (*line_ended)(void* context) = nullptr;
  void* context = nullptr;
};

struct IncomingState {
  LineBuffer incoming_line;
  LineAssembly assembly = LineAssembly::collecting;
  uint8_t lead_byte = 0;  // while after_lead
  int escape_bytes = 0;   // dropped so far of the sequence or string
  int cut_bytes = 0;      // text bytes of the line dropped since a character did not fit
  bool line_cut = false;  // a character did not fit: the rest of the line is dropped
  bool line_began = false;  // the last poll_line had a line under way, ended since or not
  // A line under way that stops for a while is a prompt, shown before its line feed comes.
  int64_t last_byte_ms = -1;  // when the line under way last took a byte; -1: not known
  int prompt_rows = 0;        // rows at the foot of the single display area the shown prompt holds
  bool prompt_current = false;  // the shown prompt is the line as it stands
  bool line_prompted = false;   // the line under way has stood still as a prompt
  // The service's echo when the last line ended: turned on since, it asks us not to show what
  // is typed. Unknown at the start, so the opening negotiation asks nothing.
  bool echo_at_line_end = true;
  std::array<DelimiterPattern, PATTERN_SLOTS> pattern_table{};
  int pattern_count = 0;

  LineAnalysis line;
  SpeakerField my_handle;  // learned from the echo of a sent line; empty until then

  std::array<SpeakerField, ALIAS_SLOTS> alias_list{};
  int alias_count = 0;

  ReceivedHooks hooks;
};

}  // namespace chat3
