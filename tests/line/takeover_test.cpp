// Taking the serial line over: what is asked of the line device, and what is left alone.
#include <gtest/gtest.h>

#include <cerrno>

#include "base/errors.h"
#include "base/text_scan.h"
#include "platform/charset.h"
#include "line/takeover.h"
#include "support/machine_helpers.h"
#include "line_rig.h"

namespace chat3 {
namespace {

// Checks what start_line and stop_line ask of a fake line device, and what the user is told when
// the line cannot be had. The failure builders make LineOpenFailure values for the text tables and
// for opens that the fake refuses. In the fixture, start sets the ports and the ownership; a test
// then sets speed, port or offline, and start_line comes after that. Results are read from the
// fake's record of opens, closes and sent bytes, and from the screen and standard error.
LineOpenFailure failure_of(int error, std::string device, std::string group = "", int pid = 0,
                           std::string system_text = "") {
  LineOpenFailure f;
  f.error = error;
  f.device = std::move(device);
  f.group = std::move(group);
  f.holder_pid = pid;
  f.system_text = std::move(system_text);
  return f;
}

// The refusal picks the text here, not the error: a plain ENOTTY reads as "not a tty", while the
// same ENOTTY with own_terminal says that the device is the program's own terminal.
LineOpenFailure own_terminal(std::string device) {
  LineOpenFailure f = failure_of(ENOTTY, std::move(device));
  f.refusal = LineRefusal::own_terminal;
  return f;
}

// The device field carries the whole setting, such as CHAT_LINE_FD=x, since there is no path to
// name.
LineOpenFailure not_a_number(std::string device) {
  LineOpenFailure f = failure_of(EINVAL, std::move(device));
  f.refusal = LineRefusal::not_a_number;
  return f;
}

// start is a step of its own because each test chooses inherited first, and that has to be on the
// machine before t.start(). Ownership is worked out afterwards: only a user count of 1 makes the
// line the program's own.
struct Takeover : ::testing::Test {
  LineRig t{false};
  void start(bool inherited) {
    t.machine.inherited = inherited;
    t.machine.env["CHAT_PORT1"] = "/dev/fake-port1";
    t.machine.env["CHAT_PORT2"] = "/dev/fake-port2";
    t.start();
    t.line.owns_line = runtime_user_count(t.p) == 1;
  }
};

TEST_F(Takeover, OwnedLineIsProgrammedOpenedAndClosed) {
  start(false);
  // Ports count from 0, so 1 selects CHAT_PORT2.
  t.env.port = 1;
  t.env.line_speed = 9600;
  start_line(t.line, t.screen);
  ASSERT_EQ(t.machine.opens.size(), 1u);
  EXPECT_EQ(t.machine.opens[0].device, "/dev/fake-port2");
  EXPECT_EQ(t.machine.opens[0].speed, 9600);
  EXPECT_FALSE(t.machine.opens[0].keep_parameters);
  EXPECT_TRUE(t.line.line_open);
  EXPECT_FALSE(t.line.offline);
  // Lines go out with CR alone.
  send_line(t.p, "abc");
  EXPECT_EQ(t.machine.line_output, "abc\r");
  stop_line(t.line, t.p);
  EXPECT_EQ(t.machine.closes, 1);
  EXPECT_FALSE(t.line.line_open);
  stop_line(t.line, t.p);  // a second stop finds nothing to do
  EXPECT_EQ(t.machine.closes, 1);
}

// A speed of 0 still opens the device but asks for its parameters to be kept. stop_line puts that
// flag back to false, so it does not carry over into the next start.
TEST_F(Takeover, SpeedZeroKeepsTheParentsParameters) {
  start(false);
  t.env.line_speed = 0;
  start_line(t.line, t.screen);
  ASSERT_EQ(t.machine.opens.size(), 1u);
  EXPECT_EQ(t.machine.opens[0].device, "/dev/fake-port1");
  EXPECT_TRUE(t.machine.opens[0].keep_parameters);
  stop_line(t.line, t.p);
  EXPECT_FALSE(t.p.line.keep_parameters);
}

// With an inherited line, line_open becomes true although no open is recorded, and stop_line makes
// it false without a close. The 2400 set here reaches no open call either.
TEST_F(Takeover, ParentsLineIsNeitherOpenedNorClosed) {
  start(true);
  ASSERT_FALSE(t.line.owns_line);
  t.env.line_speed = 2400;
  start_line(t.line, t.screen);
  EXPECT_TRUE(t.line.line_open);
  EXPECT_TRUE(t.machine.opens.empty());
  EXPECT_FALSE(t.line.offline);
  // The bytes flow over it all the same.
  send_line(t.p, "hi");
  EXPECT_EQ(t.machine.line_output, "hi\r");
  stop_line(t.line, t.p);
  EXPECT_EQ(t.machine.closes, 0);
  EXPECT_FALSE(t.line.line_open);
}

TEST_F(Takeover, OfflineFromTheStartLeavesThePortAlone) {
  start(false);
  // offline is set before start_line, which then has to leave the device unopened; stop_line in
  // turn has nothing to close.
  t.line.offline = true;
  t.env.line_speed = 9600;
  start_line(t.line, t.screen);
  EXPECT_TRUE(t.machine.opens.empty());
  EXPECT_FALSE(t.p.line.open);
  stop_line(t.line, t.p);
  EXPECT_EQ(t.machine.closes, 0);
}

TEST_F(Takeover, DeviceThatCannotBeOpenedGoesOffline) {
  start(false);
  t.machine.open_result = LineOpenResult::cannot_open;
  t.env.port = 0;
  t.env.line_speed = 4800;
  // The message box covers this row, so its text is kept for comparison after the box has closed.
  const std::string before = t.row(22);
  start_line(t.line, t.screen);
  EXPECT_TRUE(t.line.offline);
  // line_open is true even after a failed open, so it does not prove that a device is there;
  // offline has to be read along with it.
  EXPECT_TRUE(t.line.line_open);
  // Port 0 is shown as １, one higher than its index and in full width.
  EXPECT_NE(t.machine.terminal_output.find("通信ポート１がオープンできません"), std::string::npos)
      << t.machine.terminal_output;
  EXPECT_NE(t.machine.terminal_output.find('\a'), std::string::npos);
  EXPECT_EQ(t.row(22), before);  // the message box is gone again
  // Numbers shown later are half-width again.
  EXPECT_EQ(number_text(t.p, 25), "25");
  stop_line(t.line, t.p);
  EXPECT_EQ(t.machine.closes, 0);
}

TEST(OpenFailureText, EachErrorNamesTheDeviceAndWhy) {
  // The group, the PID and the system's text are extras in brackets that drop out when they are
  // not given; EIO without a system text shows its number, 5, instead. Control bytes appear as a
  // caret and the character 0x40 higher: 0x1B becomes ^[ and 0x07 becomes ^G.
  struct Case {
    LineOpenFailure failure;
    const char* text;
  } cases[] = {
      {failure_of(ENOENT, "/dev/ttyUSB0"), "/dev/ttyUSB0 という装置がありません"},
      {failure_of(ENXIO, "/dev/ttyS1"), "/dev/ttyS1 という装置がありません"},
      {failure_of(ENODEV, "/dev/ttyS1"), "/dev/ttyS1 という装置がありません"},
      {failure_of(EACCES, "/dev/ttyUSB0", "dialout"), "/dev/ttyUSB0 を使う権限がありません（グループ dialout に入ってください）"},
      {failure_of(EPERM, "/dev/ttyS0", "uucp"), "/dev/ttyS0 を使う権限がありません（グループ uucp に入ってください）"},
      {failure_of(EACCES, "/dev/ttyS0"), "/dev/ttyS0 を使う権限がありません"},
      {failure_of(EBUSY, "/dev/ttyS0", "", 4321), "/dev/ttyS0 は他のプログラムが使用中です（PID 4321）"},
      {failure_of(EBUSY, "/dev/ttyS0"), "/dev/ttyS0 は他のプログラムが使用中です"},
      {failure_of(ENOTTY, "/home/me/notes.txt"), "/home/me/notes.txt は端末装置（tty）ではありません"},
      {failure_of(EIO, "/dev/ttyS0", "", 0, "Input/output error"), "/dev/ttyS0 をオープンできません（Input/output error）"},
      {failure_of(EIO, "/dev/ttyS0"), "/dev/ttyS0 をオープンできません（エラー 5）"},
      {failure_of(ENOENT, "/tmp/回線"), "/tmp/回線 という装置がありません"},  // a UTF-8 path reads as itself
      // What comes from outside shows its controls spelt out.
      {failure_of(ENOENT, "\x1b]0;x\a"), "^[]0;x^G という装置がありません"},
      {failure_of(EIO, "/dev/ttyS0", "", 0, "bad\x1b[2J"), "/dev/ttyS0 をオープンできません（bad^[[2J）"},
      {failure_of(EBADF, "CHAT_LINE_FD=9"), "CHAT_LINE_FD=9 は開いている記述子ではありません"},
      {not_a_number("CHAT_LINE_FD=x"), "CHAT_LINE_FD=x は記述子の番号ではありません"},
      {own_terminal("/dev/tty"), "/dev/tty は chat3 自身の端末です"},
  };
  for (const Case& c : cases) {
    // The function returns Shift-JIS, so its text is converted before it is compared with the
    // UTF-8 of the table.
    EXPECT_EQ(sjis_to_utf8(open_failure_text(c.failure)), c.text) << c.failure.error;
    EXPECT_EQ(open_failure_box_text(c.failure), open_failure_text(c.failure)) << "short texts fit the box whole";
  }
}

TEST(OpenFailureText, ALongDeviceIsShortenedToItsLastNameInTheBox) {
  // The path is 62 bytes and the words about permission add 23, which makes 85, over the box's 74.
  // With the last name alone it is 44 + 23 = 67, so that part fits whole and the advice about the
  // group is what gets cut.
  const LineOpenFailure f = failure_of(EACCES, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K4ZQ1-if00-port0", "dialout");
  const std::string box = open_failure_box_text(f);
  EXPECT_LE(box.size(), 74u);
  EXPECT_EQ(sjis_to_utf8(box).rfind("usb-FTDI_FT232R_USB_UART_A10K4ZQ1-if00-port0 を使う権限がありません", 0), 0u);
  // leading_chars takes whole characters only, so half a character at the end would make its
  // result shorter than the box text.
  EXPECT_EQ(leading_chars(box, box.size()).size(), box.size()) << "cut on a character boundary";
  // The whole text still names the whole path.
  EXPECT_EQ(sjis_to_utf8(open_failure_text(f)).rfind(f.device, 0), 0u);
}

TEST_F(Takeover, AFailedOpenSaysWhyAndShowsTheOfflineSign) {
  start(false);
  t.machine.open_result = LineOpenResult::cannot_open;
  // The fake hands this reason over with the refused open; without it only the port's message
  // appears.
  t.machine.open_failure = failure_of(EACCES, "/dev/ttyS0", "dialout");
  start_line(t.line, t.screen);
  EXPECT_TRUE(t.line.offline);
  const std::string& out = t.machine.terminal_output;
  // The terminal output is in order of time, so a smaller position means that the text was shown
  // earlier.
  const size_t port = out.find("通信ポート１がオープンできません");
  const size_t why = out.find("/dev/ttyS0 を使う権限がありません（グループ dialout に入ってください）");
  ASSERT_NE(port, std::string::npos) << out;
  ASSERT_NE(why, std::string::npos) << out;
  EXPECT_LT(port, why) << "the port's message first, then the reason";
  // One bell for each of the two messages.
  EXPECT_EQ(bells_rung(t), 2);
  // 断 is three bytes in UTF-8 but two columns on the screen, so the text is cut by bytes while the
  // attribute is asked for by column, 79 and 80.
  EXPECT_EQ(t.row(24).substr(t.row(24).size() - 3), "断");
  EXPECT_EQ(t.attr(24, 79), 0x4F);
  // The same line once more on standard error, for after the exit.
  report_open_failure_on_stderr(t.line, t.p);
  EXPECT_EQ(t.machine.stderr_output, "chat3: /dev/ttyS0 を使う権限がありません（グループ dialout に入ってください）\n");
}

// open_failure stays as the fake has it by default, so there is no second box and one bell only.
// Standard error then falls back to the port's message, while the sign appears as for any failed
// open.
TEST_F(Takeover, AFailureWithoutAKnownReasonKeepsTheOneMessage) {
  start(false);
  t.machine.open_result = LineOpenResult::cannot_open;
  start_line(t.line, t.screen);
  EXPECT_EQ(bells_rung(t), 1);
  EXPECT_EQ(t.attr(24, 79), 0x4F);
  report_open_failure_on_stderr(t.line, t.p);
  EXPECT_EQ(t.machine.stderr_output, "chat3: 通信ポート１がオープンできません\n");
}

// The counterpart of the failures above: reporting may be called without asking first whether an
// open failed, and writes nothing when none did.
TEST_F(Takeover, NoSignAndNothingOnStandardErrorWhileTheLineIsUp) {
  start(false);
  start_line(t.line, t.screen);
  EXPECT_EQ(t.attr(24, 79), NORMAL_ATTR);
  report_open_failure_on_stderr(t.line, t.p);
  EXPECT_EQ(t.machine.stderr_output, "");
}

TEST_F(Takeover, ALostLineShowsTheSignUntilTheLineIsBack) {
  start(false);
  start_line(t.line, t.screen);
  t.machine.line_is_dead = true;
  // The dead line has to be pumped first; notice_line_loss then finds the loss and draws the sign.
  pump_line(t.p);
  ASSERT_TRUE(notice_line_loss(t.line, t.screen));
  EXPECT_EQ(t.row(24).substr(t.row(24).size() - 3), "断");
  EXPECT_EQ(t.attr(24, 80), 0x4F);
  // A restart that opens the line again (the settings menu does it) takes the sign away.
  stop_line(t.line, t.p);
  // The line is alive again before the restart, so that the start finds a working line and the
  // sign can go.
  t.machine.line_is_dead = false;
  start_line(t.line, t.screen);
  EXPECT_EQ(t.row(24).find("断"), std::string::npos);
  EXPECT_EQ(t.attr(24, 79), NORMAL_ATTR);
}

TEST_F(Takeover, BadPortNumberIsFatal) {
  start(false);
  // The valid ports are 0 and 1, so 2 is the first number out of range. It throws and does not go
  // offline as a failed open does.
  t.env.port = 2;
  EXPECT_THROW(start_line(t.line, t.screen), FatalError);
}

TEST_F(Takeover, SpeedIsSetAgainOnARestart) {
  start(false);
  t.env.line_speed = 1200;
  start_line(t.line, t.screen);
  stop_line(t.line, t.p);
  t.env.line_speed = 1200;
  start_line(t.line, t.screen);
  EXPECT_EQ(t.machine.opens.size(), 2u);
  // Two opens and one close: the first line was closed before the second open, and the second is
  // still open here.
  EXPECT_EQ(t.machine.closes, 1);
}

// A CHAT_LINE_CHARSET the line does not know is said once, without its control bytes; the
// line then speaks Shift-JIS.
TEST(TakeoverCharset, AnUnknownCharsetIsSaidOnceAndKnownOnesAreNot) {
  struct Case {
    const char* value;  // nullptr: not set
    const char* shown;  // nullptr: no message
  };
  // Case and hyphens do not matter in the known names: utf-8 and UTF8 are both accepted without a
  // word.
  const Case cases[] = {
      {nullptr, nullptr},
      {"", nullptr},
      {"utf-8", nullptr},
      {"UTF8", nullptr},
      {"Shift_JIS", nullptr},
      {"cp932", nullptr},
      {"EUC-JP", "CHAT_LINE_CHARSET=EUC-JP：知らない文字コードです（Shift-JIS で続けます）"},
      {"bad\x1b[2Jname", "CHAT_LINE_CHARSET=bad^[[2Jname：知らない文字コードです"},  // its controls spelt out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    LineRig t{false};
    t.machine.env["CHAT_PORT1"] = "/dev/fake-port1";
    // The variable is left out altogether for nullptr, and it is set before t.start() like the
    // port.
    if (c.value) t.machine.env["CHAT_LINE_CHARSET"] = c.value;
    t.start();
    t.line.owns_line = runtime_user_count(t.p) == 1;
    start_line(t.line, t.screen);
    EXPECT_FALSE(t.line.offline);
    const std::string& out = t.machine.terminal_output;
    if (c.shown == nullptr) {
      // Searching for the variable's name catches a message of any wording.
      EXPECT_EQ(out.find("CHAT_LINE_CHARSET"), std::string::npos) << out;
      EXPECT_EQ(bells_rung(t), 0);
      continue;
    }
    EXPECT_NE(out.find(c.shown), std::string::npos) << out;
    EXPECT_EQ(bells_rung(t), 1);
    // A restart of the line (a new speed) does not say it again.
    stop_line(t.line, t.p);
    start_line(t.line, t.screen);
    // bells_rung counts from the beginning of the run, so a count still at 1 means that the
    // restart added none.
    EXPECT_EQ(bells_rung(t), 1);
  }
}

}  // namespace
}  // namespace chat3
