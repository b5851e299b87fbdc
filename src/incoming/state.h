// The received line being assembled, the speaker split, the per-line analysis and the
// member list used for addressing.
#pragma once
#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace chat3 {

constexpr int LINE_BYTES = 256;
constexpr int PATTERN_SLOTS = 10;
constexpr int PATTERN_BYTES = 10;
constexpr int SPEAKER_BYTES = 20;
constexpr int ALIAS_SLOTS = 10;
constexpr int MEMBER_SLOTS = 60;
constexpr int MEMBER_ID_BYTES = 8;

using LineBuffer = Text<LINE_BYTES>;
using SpeakerField = Text<SPEAKER_BYTES>;  // exactly 20 bytes, blank-padded; empty: no speaker
using DelimiterPattern = Text<PATTERN_BYTES>;

struct MemberEntry {
  std::array<char, MEMBER_ID_BYTES> id{};  // blank-padded ID, or 8 zero bytes when unknown
  SpeakerField handle;                     // blank-padded to 20 bytes
};

struct MemberList {
  std::array<MemberEntry, MEMBER_SLOTS> entries{};
  int member_count = 0;  // entries 1 and 2 are the two addressing words
  int last_member_choice = 1;
};

// What the analysis of one received line decided; rebuilt for each line.
struct LineAnalysis {
  SpeakerField speaker;
  LineBuffer message_text;
  bool own_line = false;
  bool show_line = false;
  bool log_this_line = false;
  bool has_speaker = false;
  int window_slot = 0;
  int colour_class = 0;  // 0 normal, 1 highlighted speaker, 2 mentions the user
};

// Where line assembly stands between two received bytes.
enum class LineAssembly : uint8_t {
  collecting,  // the next byte starts a character
  after_lead,  // a lead byte waits for its trail byte
  in_escape,   // the bytes of an escape sequence are being dropped
  line_cut,    // a character did not fit: the rest of the line is dropped
};

struct IncomingState {
  LineBuffer incoming_line;
  LineAssembly assembly = LineAssembly::collecting;
  uint8_t lead_byte = 0;  // while after_lead
  int escape_bytes = 0;   // dropped so far while in_escape
  std::array<DelimiterPattern, PATTERN_SLOTS> pattern_table{};
  int pattern_count = 0;

  LineAnalysis line;
  SpeakerField my_handle;  // learned from the echo of a sent line; empty until then

  std::array<SpeakerField, ALIAS_SLOTS> alias_list{};
  int alias_count = 0;

  MemberList members;
  int member_menu_choice = 1;  // the member menu's cursor, the item used last
};

}  // namespace chat3
