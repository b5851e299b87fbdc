// The host machine on a real pseudo-terminal: raw mode, the alternate screen and their
// undoing on every way out. Each case runs the machine in a child process whose
// controlling terminal is the pty.
#include "host_child.h"

namespace chat3 {
namespace {

TEST(HostTerminal, RawWhileRunningAndNormalAgainAfterStop) {
  Child c([](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    say(m, "<started>");
    if (!await_key(m, 'q')) return 2;
    m.terminal_stop();
    printf("<stopped>");
    fflush(stdout);
    pause();  // until the test is done looking
    return 0;
  });
  ASSERT_TRUE(c.read_until("<started>"));
  EXPECT_FALSE(c.canonical());
  EXPECT_NE(c.seen.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(c.seen.find("\x1b[?1006h"), std::string::npos);  // the mouse only once it is used
  // No autowrap on the program's screen: the last cell of row 25 can never scroll it.
  const size_t no_wrap = c.seen.find("\x1b[?7l");
  ASSERT_NE(no_wrap, std::string::npos);
  EXPECT_LT(c.seen.find("\x1b[?1049h"), no_wrap);
  c.type("q");
  ASSERT_TRUE(c.read_until("<stopped>"));
  EXPECT_TRUE(c.canonical());
  const std::string tail = c.seen.substr(c.seen.find("<started>"));
  EXPECT_NE(tail.find("\x1b[?1006l"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[?7h"), std::string::npos);
}

// An xterm reports the mouse only while the program asks for it, and again on the screen
// it comes back to after a suspension.
TEST(HostTerminal, MouseReportingOnlyWhileAskedFor) {
  Child c([](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    say(m, "<started>");
    m.terminal_mouse(true);
    say(m, "<on>");
    m.terminal_suspend();
    printf("<suspended>");
    fflush(stdout);
    m.terminal_resume();
    say(m, "<resumed>");
    m.terminal_mouse(false);
    say(m, "<off>");
    if (!await_key(m, 'q')) return 2;
    return 0;
  });
  ASSERT_TRUE(c.read_until("<off>"));
  auto between = [&](const char* from, const char* to) {
    const size_t a = c.seen.find(from), b = c.seen.find(to);
    return a == std::string::npos || b == std::string::npos ? std::string() : c.seen.substr(a, b - a);
  };
  const std::string start = c.seen.substr(0, c.seen.find("<started>"));
  for (const char* enable : {"\x1b[?1000h", "\x1b[?1002h", "\x1b[?1003h", "\x1b[?1006h"})
    EXPECT_EQ(start.find(enable), std::string::npos) << enable + 1;
  EXPECT_NE(between("<started>", "<on>").find("\x1b[?1002h\x1b[?1006h"), std::string::npos);
  EXPECT_NE(between("<on>", "<suspended>").find("\x1b[?1002l"), std::string::npos);  // the shell's screen
  EXPECT_NE(between("<suspended>", "<resumed>").find("\x1b[?1002h\x1b[?1006h"), std::string::npos);
  EXPECT_NE(between("<resumed>", "<off>").find("\x1b[?1002l"), std::string::npos);
  c.type("q");
  EXPECT_EQ(c.exit_status(), 0);
}

TEST(HostTerminal, SuspendHandsTheTerminalBackAndResumeWaitsForTheNextFrame) {
  Child c([](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    m.terminal_suspend();
    printf("<suspended>");
    fflush(stdout);
    char line[8];
    if (read(STDIN_FILENO, line, sizeof line) != 2) return 2;  // cooked now: a line, with Enter
    m.terminal_resume();
    printf("<resumed>");
    fflush(stdout);
    if (!await_key(m, 'f')) return 3;
    say(m, "<frame>");
    pause();
    return 0;
  });
  ASSERT_TRUE(c.read_until("<suspended>"));
  EXPECT_TRUE(c.canonical());
  c.type("r\n");
  ASSERT_TRUE(c.read_until("<resumed>"));
  EXPECT_FALSE(c.canonical());
  const size_t resumed = c.seen.find("<resumed>");
  c.type("f");
  ASSERT_TRUE(c.read_until("<frame>"));
  const std::string after = c.seen.substr(resumed);
  // The program's screen comes back only with the frame, in front of it.
  EXPECT_LT(after.find("\x1b[?1049h"), after.find("<frame>"));
}

struct WayOut {
  const char* name;
  std::function<void()> end;
};

TEST(HostTerminal, TerminalIsRestoredWhenTheProgramDiesWithoutStopping) {
  const WayOut ways[] = {
      {"exit", [] { std::exit(5); }},
      {"escaped exception", [] { throw std::runtime_error("escaped"); }},
      {"crash", [] { raise(SIGSEGV); }},
  };
  for (const auto& way : ways) {
    Child c([&](HostMachine& m) {
      if (!m.terminal_start()) return 1;
      say(m, "<started>");
      if (!await_key(m, 'x')) return 2;
      way.end();
      return 0;
    });
    ASSERT_TRUE(c.read_until("<started>")) << way.name;
    ASSERT_FALSE(c.canonical()) << way.name;
    c.type("x");
    c.read_until("\x1b[?1049l", 3000);
    EXPECT_NE(c.seen.find("\x1b[?1049l"), std::string::npos) << way.name;
    EXPECT_NE(c.seen.find("\x1b[?7h"), std::string::npos) << way.name;
    EXPECT_TRUE(c.canonical()) << way.name;
  }
}

}  // namespace
}  // namespace chat3
