#include "incoming/assembly.h"

#include <algorithm>
#include <vector>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "screen/chooser.h"

namespace chat3 {
namespace {

constexpr KeyCode NO_OPENING = 0x96B3;        // 無
constexpr KeyCode OPTIONAL_OPENING = 0x8160;  // ～
constexpr std::string_view CHOOSER_TITLE = "ハンドル区切り選択"_sjis;

// Takes the first character off a pattern copy.
KeyCode take_first(std::string_view& p) {
  const KeyCode c = char_at(p, 0);
  p.remove_prefix(char_bytes(p, 0));
  return c;
}

constexpr uint8_t BELL = 7;
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t CANCEL = 0x18;
constexpr uint8_t SUBSTITUTE = 0x1A;
constexpr uint8_t ESCAPE = 27;
constexpr int ESCAPE_LIMIT = 64;    // bytes after the ESC: no sequence may hold the line longer
constexpr int STRING_LIMIT = 4096;  // bytes of a string: then the rest is shown as text
constexpr int BATCH_BYTES = 1024;   // received bytes one pass takes at most

bool is_ascii_letter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool is_intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(uint8_t b) { return b >= 0x30 && b <= 0x7E; }
// ESC ] OSC, P DCS, _ APC, ^ PM, X SOS: a string up to BEL or ESC \ follows.
bool starts_string(uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

// The byte after an ESC, outside a string. True when it belongs to the sequence; false when
// it begins none, so that the ESC goes alone and the byte stands on its own.
bool escape_continues(IncomingState& in, uint8_t b) {
  in.escape_bytes = 1;
  if (b == '[') in.assembly = LineAssembly::in_csi;
  else if (starts_string(b)) in.assembly = LineAssembly::in_string;
  else if (is_intermediate(b)) in.assembly = LineAssembly::in_sequence;
  else if (is_final(b)) in.assembly = LineAssembly::collecting;  // a sequence of two bytes
  else return false;
  return true;
}

constexpr std::string_view CUT_MARK = "（以下略）"_sjis;
static_assert(CUT_MARK.size() == CUT_MARK_BYTES);

// Once a character does not fit, the rest of the line is only counted, so that no later
// character can end the cut line.
void append_to_line(IncomingState& in, KeyCode c) {
  const int n = c > 0xFF ? 2 : 1;
  if (!in.line_cut && in.incoming_line.size() + n <= LINE_BYTES) {
    in.incoming_line.append_char(c);
    return;
  }
  in.line_cut = true;
  in.cut_bytes += n;
}

void end_line(IncomingState& in) {
  in.assembly = LineAssembly::collecting;
  in.last_byte_ms = -1;
  if (in.line_cut) in.incoming_line.append(CUT_MARK);
  end_received_line(in);  // empties the line and tells the cut
  in.line_cut = false;
  in.cut_bytes = 0;
}

}  // namespace

// A sequence is looked at byte by byte, as it always was: a letter ends it even where it
// could be the trail of a lead byte before it, which was dropped too.
void receive_byte(IncomingState& in, uint8_t b) {
  switch (in.assembly) {
    case LineAssembly::string_escape:
      if (b == '\\') {
        in.assembly = LineAssembly::collecting;
        return;
      }
      [[fallthrough]];  // any other ESC ends the string and begins a sequence of its own
    case LineAssembly::after_escape:
      if (b != LINE_FEED && escape_continues(in, b)) return;
      in.assembly = LineAssembly::collecting;
      break;
    case LineAssembly::in_csi:
      if (b == LINE_FEED) break;  // ends the sequence and the line
      if (is_ascii_letter(b) || ++in.escape_bytes >= ESCAPE_LIMIT) in.assembly = LineAssembly::collecting;
      return;
    case LineAssembly::in_sequence:
      if (is_intermediate(b) && ++in.escape_bytes < ESCAPE_LIMIT) return;
      in.assembly = LineAssembly::collecting;
      if (is_final(b)) return;
      break;  // a byte that cannot end it stands on its own
    case LineAssembly::in_string:
      // A line feed does not end a string: its text is no part of the conversation.
      if (b == BELL || b == CANCEL || b == SUBSTITUTE || ++in.escape_bytes > STRING_LIMIT)
        in.assembly = LineAssembly::collecting;
      else if (b == ESCAPE)
        in.assembly = LineAssembly::string_escape;
      return;
    case LineAssembly::after_lead:
      in.assembly = LineAssembly::collecting;
      if (is_trail_byte(b)) {
        append_to_line(in, static_cast<KeyCode>(in.lead_byte << 8 | b));
        return;
      }
      append_to_line(in, GETA_MARK);  // and the byte stands on its own
      break;
    case LineAssembly::collecting:
      break;
  }
  if (b == LINE_FEED) return end_line(in);
  if (b == ESCAPE) {
    in.assembly = LineAssembly::after_escape;
  } else if (is_lead_byte(b)) {
    in.assembly = LineAssembly::after_lead;
    in.lead_byte = b;
  } else if (b >= 32) {
    append_to_line(in, b);
  }  // every other control character, CR included, is dropped
}

bool poll_line(IncomingState& in, Platform& p) {
  in.line_began = false;
  // The device is asked only once the ring has run dry, and then for a whole chunk.
  if (p.line.rx_count == 0 && !receive_more(p)) return false;
  serve_batch_when_due(p);
  // A pass takes what is here up to the end of one line: the keys are looked at between
  // received lines. A line still arriving is taken as far as it has come.
  std::array<uint8_t, BATCH_BYTES> batch;
  int n = 0;
  while (n < BATCH_BYTES && (n == 0 || batch[n - 1] != LINE_FEED)) {
    if (p.line.rx_count == 0 && !receive_more(p)) break;
    n += take_received(p, batch.data() + n, BATCH_BYTES - n, LINE_FEED);
  }
  for (int i = 0; i < n; ++i) {
    in.line_began = in.line_began || line_under_way(in);
    receive_byte(in, batch[i]);
  }
  in.line_began = in.line_began || line_under_way(in);
  if (n > 0) {
    in.last_byte_ms = now_ms(p);
    in.prompt_current = false;
  }
  return true;
}

bool line_is_prompt(const IncomingState& in, int64_t now) {
  return !in.incoming_line.empty() && in.last_byte_ms >= 0 && now - in.last_byte_ms >= PROMPT_IDLE_MS;
}

int64_t prompt_due_ms(const IncomingState& in) {
  if (in.incoming_line.empty() || in.prompt_current || in.last_byte_ms < 0) return -1;
  return in.last_byte_ms + PROMPT_IDLE_MS;
}

bool reads_like_password(std::string_view text) {
  // Characters, not bytes: a trail byte must not pass for an ASCII letter.
  std::vector<KeyCode> folded;
  for (size_t i = 0; i < text.size(); i += char_bytes(text, i)) {
    KeyCode c = char_at(text, i);
    if (c >= 'A' && c <= 'Z') c = static_cast<KeyCode>(c + ('a' - 'A'));
    folded.push_back(c);
  }
  static const std::array<std::string_view, 4> words = {"password", "passwd", "パスワード"_sjis, "暗証"_sjis};
  for (const std::string_view w : words) {
    std::vector<KeyCode> word;
    for (size_t i = 0; i < w.size(); i += char_bytes(w, i)) word.push_back(char_at(w, i));
    if (std::search(folded.begin(), folded.end(), word.begin(), word.end()) != folded.end()) return true;
  }
  return false;
}

bool line_under_way(const IncomingState& in) {
  return !in.incoming_line.empty() || in.assembly != LineAssembly::collecting || in.line_cut;
}

void end_received_line(IncomingState& in) {
  if (in.hooks.line_ended != nullptr) in.hooks.line_ended(in.hooks.context);
}

SpeakerSplit split_speaker(std::string_view pattern, std::string_view line) {
  SpeakerSplit failed;
  failed.text.assign(line.substr(0, LineBuffer::capacity));
  if (char_count(pattern) < 2) return failed;

  std::string_view p = pattern;
  std::string_view rest = line;
  const size_t close_at = last_char_start(p);
  const KeyCode close = char_at(p, close_at);
  p = p.substr(0, close_at);

  const KeyCode opening = take_first(p);
  if (opening == OPTIONAL_OPENING) {
    if (!p.empty()) {
      const KeyCode o = take_first(p);
      const size_t o_at = find_char(rest, o);
      const size_t c_at = find_char(rest, close);
      if (o_at != std::string_view::npos && o_at < c_at) rest.remove_prefix(o_at + char_bytes(rest, o_at));
    }
  } else if (opening != NO_OPENING) {
    if (rest.empty() || char_at(rest, 0) != opening) return failed;
    rest.remove_prefix(char_bytes(rest, 0));
  }

  while (!p.empty()) {
    const KeyCode s = take_first(p);
    const size_t at = find_char(rest, s);
    if (at == std::string_view::npos) return failed;
    rest.remove_prefix(at + char_bytes(rest, at));
  }

  const size_t at = find_char(rest, close);
  if (at == std::string_view::npos) return failed;
  SpeakerSplit result;
  result.speaker = clean_speaker(rest.substr(0, at));
  result.text.assign(rest.substr(at + char_bytes(rest, at)));
  return result;
}

SpeakerField clean_speaker(std::string_view handle) {
  const std::string_view trimmed = trim_blank_ends(handle);
  SpeakerField out;
  for (size_t i = 0; i < trimmed.size(); i += char_bytes(trimmed, i)) {
    const KeyCode c = char_at(trimmed, i);
    if (c <= 0xFF && ((c & 0x7F) <= 31 || c >= 0xE0)) continue;  // controls, lone lead bytes
    out.append_char(c);  // one that does not fit is left out; later ones are still tried
  }
  while (out.size() < SPEAKER_BYTES) out.append_char(' ');
  return out;
}

bool parse_pattern_list(IncomingState& in, std::string_view list) {
  in.pattern_count = 0;
  size_t i = 0;
  for (;;) {
    while (i < list.size() && is_blank_code(char_at(list, i))) i += char_bytes(list, i);
    if (i >= list.size()) break;
    if (in.pattern_count == PATTERN_SLOTS) return false;
    DelimiterPattern& entry = in.pattern_table[in.pattern_count++];
    entry.clear();
    while (i < list.size() && !is_blank_code(char_at(list, i))) {
      if (entry.size() >= PATTERN_BYTES) return false;
      entry.append_char(char_at(list, i));  // a double-byte character in the last byte is left out
      i += char_bytes(list, i);
    }
  }
  return in.pattern_count == 0 || char_count(in.pattern_table[in.pattern_count - 1].view()) >= 2;
}

void select_pattern(IncomingState& in, Environment& env) {
  parse_pattern_list(in, env.delimiter_list.view());
  const int n = env.delimiter_index;
  // An index beyond the table can only come from an edited CHAT.ENV: no pattern, no speakers.
  if (n >= 1 && n <= PATTERN_SLOTS && n <= in.pattern_count)
    env.current_pattern.assign(in.pattern_table[n - 1].view());
  else
    env.current_pattern.assign("");
}

Text<40> pattern_sample(std::string_view pattern) {
  Text<40> out;
  if (pattern.empty()) {
    out.assign("handle");
    return out;
  }
  const size_t close_at = last_char_start(pattern);
  std::string_view body = pattern.substr(0, close_at);
  if (!body.empty() && char_at(body, 0) == NO_OPENING) {
    out.append(" ");
    body.remove_prefix(2);
  }
  out.append(body);
  out.append("handle");
  out.append(pattern.substr(close_at));
  return out;
}

void choose_pattern(IncomingState& in, Screen& screen, Environment& env, int row, int col) {
  if (in.pattern_count == 0) return;
  begin_chooser(screen, CHOOSER_TITLE, row, col);
  for (int i = 0; i < in.pattern_count; ++i) add_item(screen, pattern_sample(in.pattern_table[i].view()).view());
  int initial = env.delimiter_index;
  if (initial < 1 || initial > in.pattern_count) initial = 1;
  if (!run_chooser(screen, initial)) return;
  const int n = chosen_index(screen.state.chooser);
  if (n < 1 || n > in.pattern_count) return;
  env.delimiter_index = static_cast<uint16_t>(n);
  env.current_pattern.assign(in.pattern_table[n - 1].view());
}

}  // namespace chat3
