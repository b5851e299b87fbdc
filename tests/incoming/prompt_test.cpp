// A received line that stops before its line feed: shown as a prompt once it has stood still,
// replaced by the whole line, kept and logged only then; the mask of the input line while a
// prompt asks for a password.
#include <gtest/gtest.h>

#include "app/run_state.h"
#include "files/log.h"
#include "input/input_line.h"
#include "input/sending.h"
#include "line/takeover.h"
#include "receiving_fixture.h"
#include "screen/line_editor.h"
#include "screen/serving.h"

namespace chat3 {
namespace {

struct PromptRun : ReceivingFixture {
  PromptRun() {
    rs.env.line_speed = 9600;
    rs.env.echo_mode = 0;
    start_line(rs.line, screen);
    open_log(rs.files.log, rs.disk, screen, false);
  }
  // Serves the line as the input line's key wait does, up to `ms` on the virtual clock.
  void serve_until(int64_t ms) {
    const Serving serving = {.line = LineService::take_or_wait};
    for (int pass = 0; pass < 10000 && t.machine.now < ms; ++pass)
      serve_and_wait(screen, serving, Deadline::at(ms));
  }
  // Received bytes arriving at `ms` on the virtual clock.
  void arrive(std::string bytes, int64_t ms) { t.machine.receive(std::move(bytes), ms - t.machine.now); }
  std::string log_now() {
    flush_log_if_idle(rs.files.log, screen);
    return today_log();
  }
  int kept_lines() const { return rs.screen.backscroll.head; }
  // Types keys into the input line as the user would, 50 ms apart, from `from` on.
  void type_keys(const std::string& keys, int64_t from) {
    int64_t at = from;
    for (const char k : keys) t.machine.type(std::string(1, k), at - t.machine.now), at += 50;
  }
  // Row 22 behind the prompt word and sign.
  std::string input_row() { return t.row(22).substr(std::string("入力＞").size()); }
};

struct ReceivedPrompt : ::testing::Test, PromptRun {
  void SetUp() override { ASSERT_FALSE(rs.line.offline); }
};

TEST_F(ReceivedPrompt, ALineStillArrivingIsNoPromptOneThatStoppedIs) {
  line("[::Ann]before");
  const int kept = kept_lines();
  arrive("log", 1000);
  arrive("in: ", 1100);  // 100 ms later: still arriving
  serve_until(1240);
  EXPECT_EQ(row_text(21), "[::Ann]before") << "shown before it stood still";
  serve_until(1260);
  EXPECT_EQ(row_text(21), "login:");
  EXPECT_EQ(row_text(20), "[::Ann]before");
  EXPECT_EQ(kept_lines(), kept) << "a prompt is not kept";
  EXPECT_EQ(log_now(), "[::Ann]before\r\n") << "nor logged";
  EXPECT_EQ(rs.incoming.incoming_line.str(), "login: ") << "it is still the line under way";
}

TEST_F(ReceivedPrompt, TheCompletedLineReplacesThePromptAndIsKeptAndLoggedOnce) {
  line("[::Ann]before");
  const int kept = kept_lines();
  arrive("\x1b[1mName: ", 1000);
  serve_until(1500);
  ASSERT_EQ(row_text(21), "Name:");
  arrive("ux", 2000);  // it grows, stops again: shown anew in the same row
  serve_until(2500);
  EXPECT_EQ(row_text(21), "Name: ux");
  EXPECT_EQ(row_text(20), "[::Ann]before");
  arrive("3\r\n", 3000);
  serve_until(3500);
  EXPECT_EQ(row_text(21), "Name: ux3");
  EXPECT_EQ(row_text(20), "[::Ann]before") << "the prompt's row was replaced, not scrolled";
  EXPECT_EQ(kept_lines(), kept + 1);
  EXPECT_EQ(newest_stored(), "Name: ux3");
  EXPECT_EQ(log_now(), "[::Ann]before\r\nName: ux3\r\n");
}

// A prompt longer than a row holds a row per piece; the line replaces them all.
TEST_F(ReceivedPrompt, ALongPromptHoldsItsPiecesRows) {
  line("[::Ann]before");
  const std::string long_prompt(100, 'p');
  arrive(long_prompt, 1000);
  serve_until(1500);
  EXPECT_EQ(row_text(20), std::string(79, 'p'));
  EXPECT_EQ(row_text(21), std::string(21, 'p'));
  EXPECT_EQ(row_text(19), "[::Ann]before");
  arrive("q\n", 2000);
  serve_until(2500);
  EXPECT_EQ(row_text(19), "[::Ann]before");
  EXPECT_EQ(row_text(21), std::string(21, 'p') + "q");
  EXPECT_EQ(log_now(), "[::Ann]before\r\n" + std::string(79, 'p') + "\r\n" + std::string(21, 'p') + "q\r\n");
}

// On a taller screen the prompt's rows are the area's last ones: at 40 rows rows 35 and 36.
TEST_F(ReceivedPrompt, AtFortyRowsALongPromptHoldsTheAreasLastRows) {
  set_screen_rows(t.p, 40);
  line("[::Ann]before");
  const std::string input_line = t.row(37) + t.row(38);
  arrive(std::string(100, 'p'), 1000);
  serve_until(1500);
  EXPECT_EQ(row_text(34), "[::Ann]before");
  EXPECT_EQ(row_text(35), std::string(79, 'p'));
  EXPECT_EQ(row_text(36), std::string(21, 'p'));
  arrive("q\n", 2000);
  serve_until(2500);
  EXPECT_EQ(row_text(34), "[::Ann]before") << "the prompt's rows were replaced, not scrolled";
  EXPECT_EQ(row_text(35), std::string(79, 'p'));
  EXPECT_EQ(row_text(36), std::string(21, 'p') + "q");
  EXPECT_EQ(t.row(37) + t.row(38), input_line);
}

// The send waits for a line still arriving, but not for a prompt.
TEST_F(ReceivedPrompt, TheSendDoesNotWaitForAPrompt) {
  struct Case {
    const char* name;
    int64_t send_ms;  // the user sends then
    bool more;        // the line goes on arriving: 100 ms apart, its line feed at 400 ms
    int64_t sent_ms;  // and it goes out then
  } cases[] = {
      {"a prompt that stopped", 1000, false, 1000},
      {"a line still arriving", 50, true, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PromptRun f;
    f.rs.env.echo_mode = 1;
    f.arrive("[::Bob]lo", 1);
    if (c.more) f.arrive("ng", 100), f.arrive(" li", 200), f.arrive("ne", 300), f.arrive("\r\n", 400);
    f.serve_until(c.send_ms);
    send_line_to_service(f.rs.input, f.rs.incoming, f.rs.line, f.screen, "ux3");
    EXPECT_EQ(f.t.machine.line_output, "ux3\r");
    EXPECT_GE(f.t.machine.now, c.sent_ms);
    EXPECT_LE(f.t.machine.now, c.sent_ms + 300);
    if (c.more) EXPECT_EQ(f.rs.incoming.line.message_text.str(), "long line");
  }
}

// An answer to a prompt echoed back ends the prompt's line: the prompt is kept and logged,
// the answer, a password perhaps, is not.
TEST_F(ReceivedPrompt, TheEchoOfAnAnswerEndsThePromptsLine) {
  arrive("Password: ", 1000);
  serve_until(1500);
  arrive("secret\r\n", 1600);
  send_line_to_service(rs.input, rs.incoming, rs.line, screen, "secret");
  serve_until(t.machine.now + 500);
  EXPECT_EQ(t.machine.line_output, "secret\r");
  EXPECT_TRUE(rs.incoming.incoming_line.empty());
  EXPECT_EQ(row_text(21), "Password:");
  EXPECT_EQ(newest_stored(), "Password:");
  EXPECT_EQ(log_now(), "Password: \r\n");
}

TEST(PasswordPrompt, ReadsLikeOne) {
  struct Case {
    std::string text;
    bool password;
  } cases[] = {
      {"Password: ", true},   {"PASSWORD:", true},          {"passwd:", true},
      {sj("パスワード："), true}, {sj("暗証番号"), true},      {"login: ", false},
      {"pass word", false},   {sj("ＩＤを入力してください"), false},
      // A trail byte that is an ASCII letter is no letter of a word.
      {"\x83p" "assword", false},
  };
  for (const Case& c : cases) EXPECT_EQ(reads_like_password(c.text), c.password) << c.text;
}

using Mask = ReceivedPrompt;

// The editor runs while the prompt arrives: typed characters never reach the screen cells
// and no undo copy holds them; the text sent is the one typed.
TEST_F(Mask, APasswordPromptMasksTheInputLine) {
  show_input_prompt(rs.input, screen);
  arrive("Password: ", 100);
  type_keys("s3cret\r", 600);
  const InputText typed = edit_input_line(screen);
  EXPECT_EQ(typed.str(), "s3cret");
  EXPECT_TRUE(rs.screen.editor.masked);
  EXPECT_TRUE(rs.screen.editor.live.undo_before.empty());
  EXPECT_TRUE(rs.screen.editor.live.undo_after.empty());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r).find("s3cret"), std::string::npos) << "row " << r;
}

TEST_F(Mask, WhatIsShownAndWhen) {
  struct Case {
    const char* name;
    const char* prompt;
    bool service_echo_turned_on;
    const char* shown;
  } cases[] = {
      {"a password prompt", "Password: ", false, "****"},
      {"a login prompt", "login: ", false, "ab漢"},
      {"the service turned its echo on", "PIN: ", true, "****"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PromptRun f;
    show_input_prompt(f.rs.input, f.screen);
    f.arrive(c.prompt, 100);
    f.rs.platform.line.codec.telnet.service_echo = c.service_echo_turned_on;
    f.rs.incoming.echo_at_line_end = false;
    f.t.machine.type("a", 600);
    f.t.machine.type("b", 650);
    f.t.machine.type("漢", 700);
    f.t.machine.type("\r", 750);
    const InputText typed = edit_input_line(f.screen);
    EXPECT_EQ(typed.str(), "ab" + sj("漢"));
    // The editor clears the line after Enter; the masked form is seen through a redraw.
    f.rs.screen.editor.live.before_cursor = typed;
    redraw_line(f.screen);
    EXPECT_EQ(f.input_row().substr(0, std::string(c.shown).size()), c.shown);
  }
}

TEST_F(Mask, TheMaskEndsWithThePromptsLine) {
  show_input_prompt(rs.input, screen);
  arrive("Password: ", 100);
  serve_until(500);
  EXPECT_TRUE(rs.screen.editor.masked);
  arrive("\r\nWelcome\r\n", 600);
  serve_until(1000);
  EXPECT_FALSE(rs.screen.editor.masked);
  rs.screen.editor.live.before_cursor.assign("shown");
  redraw_line(screen);
  EXPECT_EQ(input_row().substr(0, 5), "shown");
}

}  // namespace
}  // namespace chat3
