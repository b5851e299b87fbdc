// Telling a user who is not looking: a notice for a line that names them or comes from a
// highlighted handle (the terminal's own notification, or a command of theirs), and the
// terminal's title. The decisions are pure functions; the bytes go out through the platform.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "platform/platform.h"

namespace chat3 {

enum class NoticeWay { off, terminal, command };
// The notification sequence the terminal reads.
enum class NoticeForm { none, osc777, osc99, osc9 };
// What lies between the program and the terminal: a multiplexer passes a sequence on only
// inside its own wrapping.
enum class Passthrough { none, tmux, screen };

// What the environment says of the terminal.
struct TerminalIdentity {
  std::string term, term_program;
  bool in_tmux = false;    // TMUX set
  bool in_screen = false;  // STY set
};

struct NoticeSetting {
  NoticeWay way = NoticeWay::off;
  std::vector<std::string> command;  // CHAT_NOTIFY split at blanks: the program and its first arguments
  bool bad_value = false;            // CHAT_NOTICE held none of its words
};

NoticeForm notice_form(const TerminalIdentity& t);
Passthrough passthrough(const TerminalIdentity& t);
// The terminal (or the multiplexer it runs in) swallows an unknown OSC string whole; a
// terminal that does not would print its text.
bool takes_osc(const TerminalIdentity& t);
// CHAT_NOTICE (terminal|command|off; unset: the command when CHAT_NOTIFY is set, else the
// terminal's own when it takes OSC strings) and CHAT_NOTIFY.
NoticeSetting notice_setting(const TerminalIdentity& t, const std::string* chat_notice,
                             const std::string* chat_notify);

// Shift-JIS text as UTF-8 with every control, C1, bidi control and invalid byte left out,
// cut to `columns` screen columns ("…" where cut).
constexpr int NOTICE_COLUMNS = 120;
std::string notice_text(std::string_view sjis, int columns = NOTICE_COLUMNS);
// UTF-8 with the same left out: what may stand inside a sequence.
std::string clean_utf8(std::string_view utf8);

// The notification as the terminal takes it, wrapped for the multiplexer; texts are cleaned
// (through GNU screen to ASCII).
std::string notice_sequence(NoticeForm form, Passthrough wrap, std::string_view title, std::string_view body);
// OSC 2 with the cleaned text; a multiplexer takes it for its pane, unwrapped.
std::string title_sequence(std::string_view utf8);
// "chat3 — 12 members", "chat3 — 断", a mark before it while unseen mentions wait.
std::string title_text(bool line_down, int members, bool unseen);

// At most one notice per speaker in SPEAKER_GAP_MS, one in all in ANY_GAP_MS, and
// PER_MINUTE in any minute: a flood of mentions is one notice.
constexpr int64_t SPEAKER_GAP_MS = 10'000;
constexpr int64_t ANY_GAP_MS = 5'000;
constexpr int PER_MINUTE = 4;
constexpr int LIMITER_SPEAKERS = 16;
struct NoticeLimiter {
  struct Slot {
    Text<20> speaker;
    int64_t at_ms = INT64_MIN;
  };
  std::array<Slot, LIMITER_SPEAKERS> speakers{};
  std::array<int64_t, PER_MINUTE> recent{};  // the times of the last notices, oldest replaced
  int recent_count = 0;
  int64_t last_ms = INT64_MIN;
};
// True when a notice for `speaker` may go out now; it is then counted.
bool notice_allowed(NoticeLimiter& l, std::string_view speaker, int64_t now_ms);

struct AttentionState {
  NoticeSetting setting;
  NoticeForm form = NoticeForm::none;
  Passthrough wrap = Passthrough::none;
  NoticeLimiter limiter;
  bool title_on = false;
  std::string title_shown;  // the title last sent; empty: none yet
  bool unseen = false;      // a notice-worthy line came since the user last looked
  bool started = false;
};

// Reads the environment and tells the terminal what is wanted of it (the title kept to be
// put back, focus reports). Once the terminal is started.
void attention_start(AttentionState& a, Platform& p);
// A line that names the user or comes from a highlighted handle: a notice unless the user
// is looking or the limiter holds it back. `speaker` and `text` in Shift-JIS.
void notice_line(AttentionState& a, Platform& p, std::string_view speaker, std::string_view text);
// The user looked (a key, or the terminal came into focus).
void attention_seen(AttentionState& a);
// Sends the title when it changed.
void update_title(AttentionState& a, Platform& p, bool line_down, int members);

}  // namespace chat3
