#include "attention/attention.h"

#include <algorithm>

#include "base/sjis_literal.h"
#include "platform/charset.h"

namespace chat3 {
namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// By TERM: terminals whose parser swallows an OSC string it does not know. The Linux console,
// a VT100 and a dumb terminal print its text.
constexpr std::string_view OSC_FAMILIES[] = {"xterm", "screen", "tmux", "rxvt", "alacritty", "foot", "kitty",
                                            "wezterm", "vte", "gnome", "konsole", "st-", "contour", "ghostty",
                                            "mintty", "putty", "iterm"};

struct FormRule {
  bool by_program;  // matched against TERM_PROGRAM, else TERM
  std::string_view prefix;
  NoticeForm form;
};
// The first rule that fits decides; the rest of the terminals that read OSC get OSC 9.
constexpr FormRule FORM_RULES[] = {
    {false, "xterm-kitty", NoticeForm::osc99},  {true, "kitty", NoticeForm::osc99},
    {true, "iTerm.app", NoticeForm::osc9},      {true, "WezTerm", NoticeForm::osc777},
    {true, "ghostty", NoticeForm::osc777},      {false, "xterm-ghostty", NoticeForm::osc777},
    {false, "foot", NoticeForm::osc777},        {false, "wezterm", NoticeForm::osc777},
    {false, "rxvt", NoticeForm::osc777},        {false, "konsole", NoticeForm::osc777},
    {false, "vte", NoticeForm::osc777},         {false, "gnome", NoticeForm::osc777},
    {true, "Windows_Terminal", NoticeForm::osc777},
};

bool left_out(char32_t u) {
  if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;  // C0, DEL, C1 (ST among them)
  if (u == 0x061C || u == 0x200E || u == 0x200F) return true;  // bidi marks
  if (u >= 0x202A && u <= 0x202E) return true;              // embeddings and overrides
  if (u >= 0x2066 && u <= 0x2069) return true;              // isolates
  if (u >= 0xD800 && u <= 0xDFFF) return true;
  return u == 0xFFFE || u == 0xFFFF || u > 0x10FFFF;
}

void put(std::string& out, char32_t u) {
  if (!left_out(u)) append_utf8(out, u);
}

std::vector<std::string> split_blanks(std::string_view s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) words.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

void send_notice_bytes(Platform& p, const std::string& bytes) {
  if (p.machine == nullptr || !p.keyboard.terminal || bytes.empty()) return;
  send_to_terminal(p, bytes);
}

// GNU screen cuts every character of a DCS to its low byte on the way out (U+FF1B would be
// ESC), so through it each character beyond ASCII goes as '?'.
std::string ascii_only(std::string_view utf8) {
  std::string out;
  for (const char c : utf8) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) out += c;
    else if (b >= 0xC0) out += '?';  // a lead byte: one character
  }
  return out;
}

std::string env(Platform& p, const char* name, bool& set) {
  std::string v;
  set = p.machine->getenv(name, v);
  return v;
}

}  // namespace

bool takes_osc(const TerminalIdentity& t) {
  if (t.in_tmux || t.in_screen) return true;
  return std::any_of(std::begin(OSC_FAMILIES), std::end(OSC_FAMILIES),
                     [&](std::string_view f) { return starts_with(t.term, f); });
}

Passthrough passthrough(const TerminalIdentity& t) {
  if (t.in_tmux) return Passthrough::tmux;
  if (t.in_screen && starts_with(t.term, "screen")) return Passthrough::screen;
  return Passthrough::none;
}

NoticeForm notice_form(const TerminalIdentity& t) {
  if (!takes_osc(t)) return NoticeForm::none;
  // Inside a multiplexer TERM and TERM_PROGRAM name the multiplexer: the terminal outside is
  // not known, and OSC 9 is the form most of them read.
  if (passthrough(t) != Passthrough::none) return NoticeForm::osc9;
  for (const FormRule& r : FORM_RULES)
    if (starts_with(r.by_program ? t.term_program : t.term, r.prefix)) return r.form;
  return NoticeForm::osc9;
}

NoticeSetting notice_setting(const TerminalIdentity& t, const std::string* chat_notice,
                             const std::string* chat_notify) {
  NoticeSetting s;
  if (chat_notify != nullptr) s.command = split_blanks(*chat_notify);
  const bool have_command = !s.command.empty();
  const bool terminal_known = notice_form(t) != NoticeForm::none;
  if (chat_notice == nullptr || chat_notice->empty()) {
    s.way = have_command ? NoticeWay::command : terminal_known ? NoticeWay::terminal : NoticeWay::off;
  } else if (*chat_notice == "terminal") {
    s.way = terminal_known ? NoticeWay::terminal : NoticeWay::off;
  } else if (*chat_notice == "command") {
    s.way = have_command ? NoticeWay::command : NoticeWay::off;
  } else if (*chat_notice == "off") {
    s.way = NoticeWay::off;
  } else {
    s.bad_value = true;
    s.way = NoticeWay::off;
  }
  return s;
}

std::string clean_utf8(std::string_view s) {
  std::string out;
  char32_t u = 0;
  for (size_t i = 0; i < s.size();)
    if (next_utf8(s, i, u)) put(out, u);
  return out;
}

std::string notice_text(std::string_view sjis, int columns) {
  std::string out;
  int used = 0;
  size_t i = 0;
  while (i < sjis.size()) {
    const auto b = static_cast<uint8_t>(sjis[i]);
    const bool pair = pair_at(sjis, i);
    const int width = pair ? 2 : 1;
    if (used + width > columns) {
      out += "…";
      break;
    }
    used += width;
    if (pair) {
      put(out, sjis_to_unicode(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(sjis[i + 1]))));
      i += 2;
      continue;
    }
    // A control byte means nothing here (the screen's glyphs for them are no text).
    if (b >= 0x20 && b < 0x7F) out += static_cast<char>(b);
    else if (b >= 0xA1 && b <= 0xDF) put(out, sjis_to_unicode(b));
    ++i;
  }
  return out;
}

std::string notice_sequence(NoticeForm form, Passthrough wrap, std::string_view title, std::string_view body) {
  std::string t = clean_utf8(title), m = clean_utf8(body);
  if (wrap == Passthrough::screen) {
    t = ascii_only(t);
    m = ascii_only(m);
  }
  std::string osc;
  switch (form) {
    case NoticeForm::none: return {};
    case NoticeForm::osc777: osc = "\x1b]777;notify;" + t + ";" + m; break;
    // kitty: the title as one chunk (d=0: more follows), the body as the last.
    case NoticeForm::osc99: osc = "\x1b]99;i=1:d=0;" + t + "\x1b\\\x1b]99;i=1:d=1:p=body;" + m; break;
    case NoticeForm::osc9: osc = "\x1b]9;" + t + ": " + m; break;
  }
  switch (wrap) {
    case Passthrough::none: return osc + "\x1b\\";
    case Passthrough::tmux: {
      osc += "\x1b\\";
      std::string out = "\x1bPtmux;";
      for (const char c : osc) {
        if (c == '\x1b') out += '\x1b';
        out += c;
      }
      return out + "\x1b\\";
    }
    case Passthrough::screen: {
      // Screen ends its DCS at the first ST, so the OSC inside ends with BEL.
      std::string out;
      size_t at = 0, st;
      while ((st = osc.find("\x1b\\", at)) != std::string::npos) {
        out += "\x1bP" + osc.substr(at, st - at) + "\x07\x1b\\";
        at = st + 2;
      }
      return out + "\x1bP" + osc.substr(at) + "\x07\x1b\\";
    }
  }
  return {};
}

std::string title_sequence(std::string_view utf8) { return "\x1b]2;" + clean_utf8(utf8) + "\x1b\\"; }

std::string title_text(bool line_down, int members, bool unseen) {
  std::string t = unseen ? "(!) chat3 — " : "chat3 — ";
  if (line_down) return t + "断";
  return t + std::to_string(members) + (members == 1 ? " member" : " members");
}

bool notice_allowed(NoticeLimiter& l, std::string_view speaker, int64_t now_ms) {
  const auto since = [&](int64_t at) { return at == INT64_MIN ? INT64_MAX : now_ms - at; };
  if (since(l.last_ms) < ANY_GAP_MS) return false;
  const std::string_view who = trimmed(speaker).substr(0, 20);
  NoticeLimiter::Slot* slot = nullptr;
  NoticeLimiter::Slot* oldest = &l.speakers[0];
  for (auto& s : l.speakers) {
    if (s.at_ms != INT64_MIN && s.speaker.view() == who) slot = &s;
    if (s.at_ms < oldest->at_ms) oldest = &s;
  }
  if (slot != nullptr && since(slot->at_ms) < SPEAKER_GAP_MS) return false;
  if (l.recent_count == PER_MINUTE) {
    const int64_t first = *std::min_element(l.recent.begin(), l.recent.end());
    if (since(first) < 60'000) return false;
  }
  if (slot == nullptr) {
    slot = oldest;
    slot->speaker.assign(who);
  }
  slot->at_ms = now_ms;
  l.last_ms = now_ms;
  if (l.recent_count < PER_MINUTE) l.recent[l.recent_count++] = now_ms;
  else *std::min_element(l.recent.begin(), l.recent.end()) = now_ms;
  return true;
}

void attention_start(AttentionState& a, Platform& p) {
  if (a.started || p.machine == nullptr) return;
  a.started = true;
  bool set = false;
  TerminalIdentity t;
  t.term = env(p, "TERM", set);
  t.term_program = env(p, "TERM_PROGRAM", set);
  env(p, "TMUX", t.in_tmux);
  env(p, "STY", t.in_screen);
  bool notice_set = false, notify_set = false;
  const std::string notice = env(p, "CHAT_NOTICE", notice_set);
  const std::string notify = env(p, "CHAT_NOTIFY", notify_set);
  a.setting = notice_setting(t, notice_set ? &notice : nullptr, notify_set ? &notify : nullptr);
  if (a.setting.way == NoticeWay::terminal) {
    a.form = notice_form(t);
    a.wrap = passthrough(t);
  }
  bool title_set = false;
  const std::string title = env(p, "CHAT_TITLE", title_set);
  // GNU screen passes a title on cut to bytes as well: there chat3 leaves the title alone.
  a.title_on = p.keyboard.terminal && title != "off" && takes_osc(t) && passthrough(t) != Passthrough::screen;
  if (!p.keyboard.terminal) return;
  p.machine->terminal_attention(a.title_on, a.setting.way != NoticeWay::off);
}

void notice_line(AttentionState& a, Platform& p, std::string_view speaker, std::string_view text) {
  a.unseen = true;
  if (a.setting.way == NoticeWay::off) return;
  if (p.keyboard.focus == FOCUS_IN) return;  // the user is looking
  if (!notice_allowed(a.limiter, speaker, p.machine->monotonic_ms())) return;
  const std::string title = "chat3";
  std::string line(trimmed(speaker));
  line += ": ";
  line += trimmed(text);
  const std::string body = notice_text(line);
  if (a.setting.way == NoticeWay::terminal) return send_notice_bytes(p, notice_sequence(a.form, a.wrap, title, body));
  std::vector<std::string> argv = a.setting.command;
  argv.push_back(title);
  argv.push_back(body);
  p.machine->run_notifier(argv);
}

void attention_seen(AttentionState& a) { a.unseen = false; }

void update_title(AttentionState& a, Platform& p, bool line_down, int members) {
  // A Shift-JIS terminal would show the UTF-8 of a title as garbage.
  if (!a.title_on || p.display.options.sjis_output) return;
  if (p.keyboard.focus == FOCUS_IN) a.unseen = false;
  const std::string text = title_text(line_down, members, a.unseen);
  if (text == a.title_shown) return;
  a.title_shown = text;
  send_notice_bytes(p, title_sequence(text));
}

}  // namespace chat3
