// Notices and the title: which form for which terminal, the cleaning of a member's text, the
// limiter, and a received line through the run to a notice or a notify command.
#include <gtest/gtest.h>

#include "../incoming/receiving_fixture.h"
#include "attention/attention.h"
#include "support/allow_list.h"

namespace chat3 {
namespace {

// Checks the path from a terminal's identity and the user's variables to the bytes of a notice or
// a title. The first tests call the pure functions directly, mostly with tables of cases: choosing
// form, wrapping and way, cleaning the text, building the sequence, limiting the rate and wording
// the title. The Notices fixture then feeds whole lines into a running system and looks for the
// result in the recorded terminal output or in the recorded notifier commands. The last test
// starts from an environment alone. Sequences are compared byte for byte and also run through the
// allow list, so a change of form has to satisfy both.
struct FormCase {
  const char* term;
  const char* program;
  // True when running inside that multiplexer. The flag outranks the terminal's name:
  // screen-256color with tmux set is wrapped for tmux, not for screen.
  bool tmux, screen;
  NoticeForm form;
  Passthrough wrap;
  // Whether the terminal may be sent an OSC string at all; in this table it is false exactly where
  // the form is none.
  bool osc;
};

// The program name can decide where TERM is too general: xterm-256color gives OSC 99 with kitty,
// OSC 777 with WezTerm, and OSC 9 when no program is named.
TEST(NoticeForm, FollowsWhatTheTerminalIs) {
  const FormCase cases[] = {
      {"xterm-kitty", "", false, false, NoticeForm::osc99, Passthrough::none, true},
      {"xterm-256color", "kitty", false, false, NoticeForm::osc99, Passthrough::none, true},
      {"xterm-256color", "iTerm.app", false, false, NoticeForm::osc9, Passthrough::none, true},
      {"xterm-256color", "WezTerm", false, false, NoticeForm::osc777, Passthrough::none, true},
      {"xterm-ghostty", "ghostty", false, false, NoticeForm::osc777, Passthrough::none, true},
      {"foot", "", false, false, NoticeForm::osc777, Passthrough::none, true},
      {"rxvt-unicode-256color", "", false, false, NoticeForm::osc777, Passthrough::none, true},
      {"konsole-256color", "", false, false, NoticeForm::osc777, Passthrough::none, true},
      {"xterm-256color", "", false, false, NoticeForm::osc9, Passthrough::none, true},
      {"alacritty", "", false, false, NoticeForm::osc9, Passthrough::none, true},
      // Inside a multiplexer the terminal outside is unknown: OSC 9, wrapped.
      {"tmux-256color", "tmux", true, false, NoticeForm::osc9, Passthrough::tmux, true},
      {"screen-256color", "tmux", true, false, NoticeForm::osc9, Passthrough::tmux, true},
      {"screen.xterm-256color", "", false, true, NoticeForm::osc9, Passthrough::screen, true},
      // Terminals that print an OSC string they do not know.
      {"linux", "", false, false, NoticeForm::none, Passthrough::none, false},
      {"vt100", "", false, false, NoticeForm::none, Passthrough::none, false},
      {"dumb", "", false, false, NoticeForm::none, Passthrough::none, false},
      {"", "", false, false, NoticeForm::none, Passthrough::none, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.term << " / " << c.program << (c.tmux ? " in tmux" : "")
                                    << (c.screen ? " in screen" : ""));
    const TerminalIdentity t{c.term, c.program, c.tmux, c.screen};
    EXPECT_EQ(notice_form(t), c.form);
    EXPECT_EQ(passthrough(t), c.wrap);
    EXPECT_EQ(takes_osc(t), c.osc);
  }
}

// An explicit choice comes before the notify command, and the command before the terminal default.
// Even an explicit "terminal" stays off on the console, because that terminal takes no OSC.
TEST(NoticeSetting, TheVariablesChooseTheWay) {
  const TerminalIdentity xterm{"xterm-256color", "", false, false}, console{"linux", "", false, false};
  // The two blanks in the notify value are deliberate: splitting has to give two arguments with no
  // empty one between them. "loud" is no known way, so it turns notices off and sets the bad-value
  // flag.
  const std::string terminal = "terminal", command = "command", off = "off", bad = "loud", notify = "notify-send  chat3";
  struct Case {
    const TerminalIdentity* t;
    // Null stands for a variable that is not set, which differs from one set to a bad word.
    const std::string* notice;
    const std::string* notify;
    NoticeWay way;
    bool bad;
  } cases[] = {
      {&xterm, nullptr, nullptr, NoticeWay::terminal, false},  // a terminal that swallows OSC: on
      {&console, nullptr, nullptr, NoticeWay::off, false},     // the Linux console would print it
      {&console, &terminal, nullptr, NoticeWay::off, false},
      {&xterm, nullptr, &notify, NoticeWay::command, false},
      {&xterm, &terminal, &notify, NoticeWay::terminal, false},
      {&console, &command, &notify, NoticeWay::command, false},
      {&xterm, &command, nullptr, NoticeWay::off, false},  // no command to run
      {&xterm, &off, &notify, NoticeWay::off, false},
      {&xterm, &bad, nullptr, NoticeWay::off, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.notice ? *c.notice : "-") << " / " << (c.notify ? *c.notify : "-"));
    const NoticeSetting s = notice_setting(*c.t, c.notice, c.notify);
    EXPECT_EQ(s.way, c.way);
    EXPECT_EQ(s.bad_value, c.bad);
  }
  EXPECT_EQ(notice_setting(xterm, nullptr, &notify).command, (std::vector<std::string>{"notify-send", "chat3"}));
}

// Only the control bytes go; the printable rest of a sequence stays, so ESC ]9;x BEL leaves ]9;x.
// The ellipsis counts towards the limit: at 5 columns "ab漢字" needs 6, so "ab漢" takes 4 and the
// ellipsis the fifth. At exactly 4 columns "ab漢" is not cut.
TEST(NoticeText, LeavesOutEveryControlAndCutsAtTheColumns) {
  struct Case {
    const char* name;
    // Literals are split after a hex escape where the next letter is a hex digit, since \x07b
    // would otherwise be read as one escape.
    std::string sjis;
    int columns;
    std::string utf8;
  } cases[] = {
      {"Shift-JIS as UTF-8", sj("太郎: こんにちは ｱｲ"), 120, "太郎: こんにちは ｱｲ"},
      {"C0 controls, ESC, BEL and DEL", "a\x1b]9;x\x07" "b\x7f\x01\x1f" "c", 120, "a]9;xbc"},
      {"a lead byte without its trail", "a\x82", 120, "a"},
      {"bytes that make no character", "a\x80\xa0\xfd" "b", 120, "ab"},
      {"cut at the columns, a double-width character kept whole", sj("ab漢字"), 5, "ab漢…"},
      {"exactly the columns", sj("ab漢"), 4, "ab漢"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notice_text(c.sjis, c.columns), c.utf8);
  }
}

// C1 controls have to go in both shapes, as the UTF-8 pair C2 9C and as the single byte 9C,
// because a terminal may take either as the end of a string. Broken input is dropped without a
// replacement mark, while a valid four-byte emoji stays.
TEST(CleanUtf8, LeavesOutC1BidiAndBrokenBytes) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"text stays", "Taro: 漢字 😀", "Taro: 漢字 😀"},
      {"C1 ST, CSI, OSC as UTF-8", "a\xc2\x9c" "b\xc2\x9b" "c\xc2\x9d" "d", "abcd"},
      {"8-bit ST and a stray continuation", "a\x9c" "b\x80" "c", "abc"},
      {"bidi overrides, embeddings, isolates, marks",
       "\xe2\x80\xaa" "1\xe2\x80\xae" "2\xe2\x81\xa6" "3\xe2\x81\xa9" "4\xe2\x80\x8f" "5\xd8\x9c" "6", "123456"},
      {"ESC and BEL", "x\x1b\\y\x07z", "x\\yz"},
      {"overlong and cut off", "a\xe0\x80\xaf" "b\xe6\xbc", "ab"},
      {"a surrogate", "a\xed\xa0\x80" "b", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clean_utf8(c.in), c.out);
  }
}

// Returns the first complaint, or an empty string when the bytes pass. The finishing check runs
// only if feeding found nothing, and the list is new on each call, so no parser state carries over
// between sequences.
std::string allow_list_verdict(const std::string& bytes) {
  test::AllowList list;
  std::string why = test::allow_list_feed(list, bytes);
  return why.empty() ? test::allow_list_finish(list) : why;
}

// For tmux each inner ESC is doubled and one wrapper holds the whole notice, even the two parts of
// OSC 99. For screen each part gets its own wrapper and ends in BEL, because an inner ESC
// backslash would end the wrapper early. Form none gives nothing, whatever the wrapping.
TEST(NoticeSequence, EachFormAsTheTerminalReadsIt) {
  struct Case {
    NoticeForm form;
    Passthrough wrap;
    std::string bytes;
  } cases[] = {
      {NoticeForm::osc777, Passthrough::none, "\x1b]777;notify;chat3;Taro: hi\x1b\\"},
      {NoticeForm::osc99, Passthrough::none, "\x1b]99;i=1:d=0;chat3\x1b\\\x1b]99;i=1:d=1:p=body;Taro: hi\x1b\\"},
      {NoticeForm::osc9, Passthrough::none, "\x1b]9;chat3: Taro: hi\x1b\\"},
      {NoticeForm::osc9, Passthrough::tmux, "\x1bPtmux;\x1b\x1b]9;chat3: Taro: hi\x1b\x1b\\\x1b\\"},
      {NoticeForm::osc99, Passthrough::tmux,
       "\x1bPtmux;\x1b\x1b]99;i=1:d=0;chat3\x1b\x1b\\\x1b\x1b]99;i=1:d=1:p=body;Taro: hi\x1b\x1b\\\x1b\\"},
      {NoticeForm::osc777, Passthrough::screen, "\x1bP\x1b]777;notify;chat3;Taro: hi\x07\x1b\\"},
      {NoticeForm::osc99, Passthrough::screen,
       "\x1bP\x1b]99;i=1:d=0;chat3\x07\x1b\\\x1bP\x1b]99;i=1:d=1:p=body;Taro: hi\x07\x1b\\"},
      {NoticeForm::none, Passthrough::tmux, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.form) << "/" << static_cast<int>(c.wrap));
    const std::string seq = notice_sequence(c.form, c.wrap, "chat3", "Taro: hi");
    EXPECT_EQ(seq, c.bytes);
    // Form none writes no bytes, so there is no sequence to judge.
    if (!seq.empty()) EXPECT_EQ(allow_list_verdict(seq), "");
  }
}

// Whatever a member sends, the sequence is one of the allowed forms with nothing smuggled in.
TEST(NoticeSequence, AHostileBodyCannotEndOrInjectTheSequence) {
  // The bodies try the ways out of a string: ESC backslash, BEL, C1 ST as UTF-8 and as a raw byte,
  // and the doubled ESC that imitates tmux wrapping. Others carry the semicolon that separates OSC
  // fields, or bidi controls that reorder the shown text.
  const std::string hostile[] = {
      "a\x1b\\\x1b]52;c;?\x07",  "a\x07\x1b[6n",        "a\xc2\x9c\x1b]0;x\x07", "a\x9c" "b",
      "\xe2\x80\xae" "gnp.exe", "a\x1b\x1b\\\x1b\\b", "a;b;c",                  "\xe2\x81\xa6" "x\xe2\x81\xa9",
  };
  for (const auto& body : hostile) {
    for (const NoticeForm form : {NoticeForm::osc777, NoticeForm::osc99, NoticeForm::osc9})
      for (const Passthrough wrap : {Passthrough::none, Passthrough::tmux, Passthrough::screen}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(body) << " " << static_cast<int>(form) << "/"
                                        << static_cast<int>(wrap));
        EXPECT_EQ(allow_list_verdict(notice_sequence(form, wrap, "chat3", body)), "");
      }
    // A title takes neither form nor wrapping, so one check per body is enough.
    EXPECT_EQ(allow_list_verdict(title_sequence(body)), "");
  }
}

// GNU screen hands a DCS on with each character cut to its low byte: U+FF1B "；" would come
// out as ESC. Through screen only ASCII goes.
TEST(NoticeSequence, ThroughGnuScreenOnlyAsciiGoes) {
  EXPECT_EQ(notice_sequence(NoticeForm::osc9, Passthrough::screen, "chat3", "Taro: ；］0;x\xc2\x9c 漢 ok"),
            "\x1bP\x1b]9;chat3: Taro: ??0;x ? ok\x07\x1b\\");
  // Tmux passes UTF-8 through whole, so the same characters stay as they are.
  EXPECT_EQ(notice_sequence(NoticeForm::osc777, Passthrough::tmux, "chat3", "；漢"),
            "\x1bPtmux;\x1b\x1b]777;notify;chat3;；漢\x1b\x1b\\\x1b\\");
}

TEST(NoticeLimiter, OnePerSpeakerInTenSecondsAndAFewAMinuteInAll) {
  // The steps share this limiter and depend on their order. A refused attempt does not restart the
  // wait: Taro is refused at 9,999 and allowed at 10,000. By 15,000 four notices have gone out, at
  // 0, 5,000, 10,000 and 15,000, so Shiro waits until the one at 0 is a full 60,000 old.
  NoticeLimiter l;
  struct Step {
    int64_t at_ms;
    const char* speaker;
    bool allowed;
  } steps[] = {
      {0, "Taro", true},
      {100, "Taro", false},      // a flood from one speaker is one notice
      {900, "Jiro", false},      // and a flood from many too
      {5'000, "Jiro", true},     // another speaker once the short gap has passed
      {9'999, "Taro", false},    // Taro's ten seconds are not over
      {10'000, "Taro", true},
      {15'000, "Saburo", true},  // the fourth in this minute
      {20'000, "Shiro", false},  // a fifth waits for the minute
      {59'999, "Shiro", false},
      {60'000, "Shiro", true},   // the first of the minute has aged out
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.at_ms << " " << s.speaker);
    EXPECT_EQ(notice_allowed(l, s.speaker, s.at_ms), s.allowed);
  }
  // Speakers are told apart by their trimmed handle.
  NoticeLimiter m;
  EXPECT_TRUE(notice_allowed(m, "Taro      ", 0));
  // Six seconds is past the short gap but within the ten, so only the rule for one speaker can
  // refuse this.
  EXPECT_FALSE(notice_allowed(m, "Taro", 6'000));
}

TEST(TitleText, NamesTheStateAndMarksUnseenMentions) {
  EXPECT_EQ(title_text(false, 12, false), "chat3 — 12 members");
  EXPECT_EQ(title_text(false, 1, false), "chat3 — 1 member");
  // Offline replaces the member count, so the 12 does not appear.
  EXPECT_EQ(title_text(true, 12, false), "chat3 — 断");
  EXPECT_EQ(title_text(false, 3, true), "(!) chat3 — 3 members");
  EXPECT_EQ(title_sequence("chat3 — 断"), "\x1b]2;chat3 — 断\x1b\\");
}

// A received line through the run: the mention rule and the highlighting list decide, the
// user's own lines never count.
struct Notices : ::testing::Test, ReceivingFixture {
  Notices() {
    rs.incoming.my_handle.assign("Hanako              ");
    // The settings are put in directly, so these tests do not depend on the environment or on what
    // the start chose.
    rs.attention.setting.way = NoticeWay::terminal;
    rs.attention.form = NoticeForm::osc9;
    rs.attention.wrap = Passthrough::tmux;
    // Drops what the setup wrote, so that later searches see only output from the test itself.
    t.machine.terminal_output.clear();
  }
  // Counts the openings of tmux wrappers. This equals the number of notices only because the
  // fixture wraps for tmux; with another wrapping it would stay at 0.
  int notices() const {
    const std::string& out = t.machine.terminal_output;
    int n = 0;
    for (size_t at = 0; (at = out.find("\x1bPtmux;", at)) != std::string::npos; ++at) ++n;
    return n;
  }
};

TEST_F(Notices, AMentionGivesOneWrappedNoticeWithTheCleanText) {
  // The line's own sequence never reaches the text; a C0 byte past the assembly is left out.
  line("[::Taro]Hanako, \x1b]0;x\x07 lo\x01ok");
  EXPECT_EQ(notices(), 1);
  // The blanks on both sides of the removed sequence stay, hence two after the comma.
  EXPECT_NE(t.machine.terminal_output.find("\x1bPtmux;\x1b\x1b]9;chat3: Taro: Hanako,  look\x1b\x1b\\\x1b\\"),
            std::string::npos)
      << testing::PrintToString(t.machine.terminal_output);
}

TEST_F(Notices, OnlyMentionsAndHighlightedHandlesCount) {
  line("[::Taro]nothing for you");  // neither
  EXPECT_EQ(notices(), 0);
  line("[::Hanako]I am Hanako");  // the user's own line names the user
  EXPECT_EQ(notices(), 0);
  rs.members.highlight_list[0].assign(handle_field("Jiro"));
  line("[::Jiro]plain words");  // a highlighted handle
  // The line does not name Hanako, so the highlight list alone brings this notice.
  EXPECT_EQ(notices(), 1);
}

TEST_F(Notices, AFloodIsOneNoticeAndFocusInNone) {
  for (int i = 0; i < 10; ++i) line("[::Taro]Hanako " + std::to_string(i));
  EXPECT_EQ(notices(), 1);
  // A minute clears all the limiter's waits, so only the focus can hold back the next line.
  t.machine.now += 60'000;
  rs.platform.keyboard.focus = FOCUS_IN;  // the user is looking
  line("[::Taro]Hanako again");
  EXPECT_EQ(notices(), 1);
  rs.platform.keyboard.focus = FOCUS_OUT;
  line("[::Taro]Hanako now");
  // The line held back by the focus did not use up Taro's turn, so this one gets through.
  EXPECT_EQ(notices(), 2);
}

TEST_F(Notices, TheCommandGetsTitleAndBodyAsTwoArgumentsOneAtATime) {
  rs.attention.setting.way = NoticeWay::command;
  rs.attention.setting.command = {"notify-send", "-a", "chat3"};
  line("[::Taro]Hanako; $(rm -rf ~) 'x\" `y`");
  // An assertion that stops the test, since the next line reads the first element.
  ASSERT_EQ(t.machine.notifiers.size(), 1u);
  // The configured words come first, then title and body, each as one argument. Quotes, backticks
  // and $( ) arrive unchanged.
  EXPECT_EQ(t.machine.notifiers[0],
            (std::vector<std::string>{"notify-send", "-a", "chat3", "chat3", "Taro: Hanako; $(rm -rf ~) 'x\" `y`"}));
  // The command replaces the terminal notice and is not sent in addition to it.
  EXPECT_EQ(notices(), 0);
}

TEST_F(Notices, TheTitleFollowsTheRunWhenOn) {
  rs.attention.title_on = true;
  line("[::Taro]hello");
  EXPECT_NE(t.machine.terminal_output.find("\x1b]2;chat3 — 1 member\x1b\\"), std::string::npos);
  line("[::Jiro]Hanako?");
  // Jiro's line adds a second member and names the user, so count and mark change together.
  EXPECT_NE(t.machine.terminal_output.find("\x1b]2;(!) chat3 — 2 members\x1b\\"), std::string::npos);
  // Clears the mark; otherwise the offline title below would begin with "(!)".
  attention_seen(rs.attention);
  rs.line.offline = true;
  // No line arrives to refresh the title, so it is called directly.
  update_title(rs.attention, rs.platform, true, 2);
  EXPECT_NE(t.machine.terminal_output.find("\x1b]2;chat3 — 断\x1b\\"), std::string::npos);
}

// What the environment makes of the start: the way, and what the terminal is asked for.
TEST(AttentionStart, TheEnvironmentDecidesWhatTheTerminalIsAskedFor) {
  struct Case {
    std::map<std::string, std::string> env;
    NoticeWay way;
    NoticeForm form;
    Passthrough wrap;
    // Title and focus are decided separately: with notices off the title is still kept but focus
    // reports are not asked for, and a notify command wants focus even on the Linux console.
    bool title, focus;
  } cases[] = {
      {{{"TERM", "xterm-256color"}}, NoticeWay::terminal, NoticeForm::osc9, Passthrough::none, true, true},
      {{{"TERM", "screen-256color"}, {"TMUX", "/tmp/s,1,0"}}, NoticeWay::terminal, NoticeForm::osc9,
       Passthrough::tmux, true, true},
      // GNU screen would cut the title's characters to bytes.
      {{{"TERM", "screen.xterm-256color"}, {"STY", "1.pts-0.host"}}, NoticeWay::terminal, NoticeForm::osc9,
       Passthrough::screen, false, true},
      {{{"TERM", "foot"}, {"CHAT_NOTICE", "off"}}, NoticeWay::off, NoticeForm::none, Passthrough::none, true, false},
      {{{"TERM", "foot"}, {"CHAT_TITLE", "off"}}, NoticeWay::terminal, NoticeForm::osc777, Passthrough::none, false,
       true},
      {{{"TERM", "linux"}}, NoticeWay::off, NoticeForm::none, Passthrough::none, false, false},
      {{{"TERM", "linux"}, {"CHAT_NOTIFY", "notify-send"}}, NoticeWay::command, NoticeForm::none,
       Passthrough::none, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.env));
    TestSystem t;
    // The environment has to be in place before the start, which reads it.
    t.machine.env = c.env;
    attention_start(t.rs.attention, t.rs.platform);
    EXPECT_EQ(t.rs.attention.setting.way, c.way);
    EXPECT_EQ(t.rs.attention.form, c.form);
    EXPECT_EQ(t.rs.attention.wrap, c.wrap);
    EXPECT_EQ(t.machine.title_kept, c.title);
    EXPECT_EQ(t.machine.focus_reports, c.focus);
  }
}

}  // namespace
}  // namespace chat3
