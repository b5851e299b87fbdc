// A command as the line: on the test machine how it is started, how its end is told and that
// a reconnect starts it again; on the host a real command on a real pty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/sjis_literal.h"
#include "line/reconnect.h"
#include "line/takeover.h"
#include "platform/host_line.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "line_rig.h"

namespace chat3 {
namespace {

struct ExecRun {
  LineRig t{false};
  FakeMachine& m = t.machine;
  std::string boxes;  // row 22 as each wait found it
  explicit ExecRun(const std::string& port) {
    m.env["CHAT_PORT1"] = port;
    t.start();
    t.line.owns_line = true;
    m.on_wait = [this] { boxes += t.row(22) + "\n"; };
    start_line(t.line, t.screen);
  }
  // The rig's platform still waits as it stops, after `boxes` is gone.
  ~ExecRun() { m.on_wait = nullptr; }
  void command_ends(LineExit how) {
    m.command_exit = how;
    m.line_dies_at_ms = m.now;
    serve_and_wait(t.screen, Serving{}, Deadline::after(100));
    pump_line(t.p);
    ASSERT_TRUE(line_dead(t.p));
    notice_line_loss(t.line, t.screen);
    m.line_dies_at_ms = -1;
    m.now += 2000;
  }
  bool boxed(const std::string& text) const { return boxes.find(text) != std::string::npos; }
};

TEST(ExecLine, TheCommandIsStartedAsTheLineAndSpokenTo) {
  ExecRun r("exec:ssh -t bbs@example.net");
  ASSERT_EQ(r.m.execs.size(), 1u);
  EXPECT_EQ(r.m.execs[0], "ssh -t bbs@example.net");
  EXPECT_TRUE(r.m.opens.empty());
  EXPECT_TRUE(r.m.connects.empty());
  EXPECT_FALSE(r.t.line.offline);
  r.m.receive("hello\r\n");
  serve_and_wait(r.t.screen, Serving{}, Deadline::after(100));
  pump_line(r.t.p);
  EXPECT_TRUE(byte_ready(r.t.p));
  send_line(r.t.p, "hi");
  EXPECT_EQ(r.m.line_output, "hi\r");
}

TEST(ExecLine, TheCommandsEndIsALineThatWentAwayWithHowItEnded) {
  struct Case {
    LineExit how;
    const char* second;  // nothing when the status is not known
  } cases[] = {
      {{true, false, 1}, "room（終了コード 1）"},
      {{true, false, 0}, "room（終了コード 0）"},
      {{true, true, 9}, "room（シグナル 9 で終了）"},
      {{false, false, 0}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second ? c.second : "unknown");
    ExecRun r("exec:room");
    r.command_ends(c.how);
    EXPECT_TRUE(r.boxed("回線が切断されました")) << r.boxes;
    EXPECT_TRUE(r.t.line.offline_sign);
    if (c.second) EXPECT_TRUE(r.boxed(c.second)) << r.boxes;
    else EXPECT_EQ(r.boxes.find("（終了コード"), std::string::npos) << r.boxes;
  }
}

TEST(ExecLine, TheCommandIsShownWithoutItsControlsAndCutToTheBox) {
  LineAddress a = parse_line_address("exec:a\x1b[2Jb");
  EXPECT_EQ(command_exit_text(a, {true, false, 2}).find('\x1b'), std::string::npos);
  a = parse_line_address("exec:" + std::string(300, 'x'));
  const std::string text = command_exit_text(a, {true, false, 2});
  EXPECT_LE(text.size(), BOX_TEXT_MAX);
  EXPECT_NE(text.find("（終了コード 2）"_sjis), std::string::npos);
}

TEST(ExecLine, AReconnectStartsTheCommandAgain) {
  ExecRun r("exec:room --stdio");
  r.command_ends({true, false, 0});
  const int closes = r.m.closes;
  reconnect_function(r.t.line, r.t.screen);
  ASSERT_EQ(r.m.execs.size(), 2u);
  EXPECT_EQ(r.m.execs[1], "room --stdio");
  EXPECT_GT(r.m.closes, closes) << "the old command is ended and reaped first";
  EXPECT_FALSE(line_dead(r.t.p));
  EXPECT_FALSE(r.t.line.offline_sign);
  EXPECT_TRUE(r.boxed("回線を再接続しました"));
}

TEST(ExecLine, NoCommandIsNoLine) {
  ExecRun r("exec:  ");
  EXPECT_TRUE(r.m.execs.empty());
  EXPECT_TRUE(r.t.line.offline);
  EXPECT_TRUE(r.t.line.offline_sign);
  EXPECT_TRUE(r.boxed("がオープンできません")) << r.boxes;
}

// The host's own command line on a real pty.
std::string read_all(HostLine& line, bool& died) {
  std::string got;
  died = false;
  uint8_t buf[256];
  for (int rounds = 0; rounds < 500 && !died; ++rounds) {
    pollfd pfd{line.read_fd(), POLLIN, 0};
    if (poll(&pfd, 1, 20) <= 0) continue;
    const int n = line.read(buf, sizeof buf);
    if (n < 0) died = true;
    else got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  }
  return got;
}

bool no_child_left() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(HostExecLine, TheCommandSpeaksOnItsPtyAndItsExitStatusIsKept) {
  HostLine line;
  if (line.inherited()) GTEST_SKIP() << "the test runs on a handed-over line";
  ASSERT_EQ(line.exec("read w; printf 'got %s' \"$w\"; exit 3"), LineOpenResult::ok);
  const uint8_t typed[] = {'o', 'k', '\r'};
  ASSERT_EQ(line.write(typed, 3), 3);
  bool died = false;
  // Raw: no echo of what was sent, no CR turned into LF by the pty (read takes the line at CR
  // only because the shell reads to a newline, so the test sends one too).
  const uint8_t nl = '\n';
  ASSERT_EQ(line.write(&nl, 1), 1);
  EXPECT_EQ(read_all(line, died), "got ok\r");
  EXPECT_TRUE(died);
  EXPECT_TRUE(line.exit().known);
  EXPECT_FALSE(line.exit().signalled);
  EXPECT_EQ(line.exit().code, 3);
  line.close();
  EXPECT_TRUE(no_child_left());
}

TEST(HostExecLine, TheChildHasOnlyItsPtyInItsOwnSession) {
  HostLine line;
  if (line.inherited()) GTEST_SKIP() << "the test runs on a handed-over line";
  // A descriptor of the program's own that is not close-on-exec must not go along.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  ASSERT_LE(leaked, 9);
  const std::string probe =
      "for n in 3 4 5 6 7 8 9; do (: <&$n) 2>/dev/null && printf 'fd%s ' $n; done; "
      "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && printf 'leader '; "
      "exec 5</dev/tty && printf 'ctty'";
  ASSERT_EQ(line.exec(probe), LineOpenResult::ok);
  bool died = false;
  const std::string got = read_all(line, died);
  ::close(leaked);
  EXPECT_EQ(got, "leader ctty");
  line.close();
  EXPECT_TRUE(no_child_left());
}

TEST(HostExecLine, ClosingEndsACommandStillRunningAndReapsIt) {
  HostLine line;
  if (line.inherited()) GTEST_SKIP() << "the test runs on a handed-over line";
  ASSERT_EQ(line.exec("sleep 30"), LineOpenResult::ok);
  line.close();
  EXPECT_TRUE(no_child_left());
  // Started again, it is a new command.
  ASSERT_EQ(line.exec("echo again"), LineOpenResult::ok);
  bool died = false;
  EXPECT_EQ(read_all(line, died), "again\n");
  EXPECT_TRUE(died);
  line.close();
  EXPECT_TRUE(no_child_left());
}

}  // namespace
}  // namespace chat3
