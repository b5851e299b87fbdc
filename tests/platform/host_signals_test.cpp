// Signals on the host: through the wait, stop and continue in their order, and every
// signal that ends the process giving the terminal back first.
#include "host_child.h"

namespace chat3 {
namespace {

TEST(HostTerminal, SignalsArriveThroughTheWait) {
  Child c([](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    say(m, "<started>");
    for (int i = 0; i < 500; ++i) {
      const unsigned s = signals_after_a_wait(m);
      if (s & SIGNAL_TERMINATE) return 40;
      if (s & SIGNAL_BREAK) say(m, "<break>");
    }
    return 3;
  });
  ASSERT_TRUE(c.read_until("<started>"));
  kill(c.pid, SIGINT);
  ASSERT_TRUE(c.read_until("<break>"));
  kill(c.pid, SIGTERM);
  const int status = c.exit_status();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 40);
}

TEST(HostTerminal, StopFromOutsideHandsTheTerminalBackAndContinueTakesItAgain) {
  Child c([](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    say(m, "<started>");
    for (int i = 0; i < 500; ++i) {
      if (signals_after_a_wait(m) & SIGNAL_CONTINUE) {
        say(m, "<continued>");
        pause();
        return 0;
      }
    }
    return 3;
  });
  ASSERT_TRUE(c.read_until("<started>"));
  ASSERT_FALSE(c.canonical());
  kill(c.pid, SIGTSTP);
  int status = 0;
  for (int waited = 0; waitpid(c.pid, &status, WUNTRACED | WNOHANG) == 0 && waited < 5000; waited += 10) usleep(10000);
  ASSERT_TRUE(WIFSTOPPED(status));
  c.read_until("\x1b[?1049l", 1000);
  // Stopped: the shell gets its terminal back as it was.
  EXPECT_TRUE(c.canonical());
  const size_t left = c.seen.find("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_NE(c.seen.find("\x1b[?7h"), std::string::npos);
  kill(c.pid, SIGCONT);
  ASSERT_TRUE(c.read_until("<continued>"));
  EXPECT_FALSE(c.canonical());
  const std::string after = c.seen.substr(left);
  EXPECT_LT(after.find("\x1b[?1049h"), after.find("<continued>"));
}

// Job-control signals that come while the program is busy elsewhere: their bytes wait in
// the signal pipe until it looks again, and then count in the order they came.
TEST(HostTerminal, StopAndContinueThatCameWhileBusyCountInTheirOrder) {
  struct Case {
    int first, second;
    bool stops;
  };
  const Case cases[] = {{SIGTSTP, SIGCONT, false}, {SIGCONT, SIGTSTP, true}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.first == SIGTSTP ? "stop, then continue" : "continue, then stop");
    Child c([](HostMachine& m) {
      if (!m.terminal_start()) return 1;
      say(m, "<started>");
      // Busy: the signals are not taken, only their bytes counted, until the key 'g'.
      int queued = 0;
      for (int i = 0; i < 1000; ++i) {
        int n = 0;
        ioctl(safety_net().signal_pipe[0], FIONREAD, &n);
        if (n != queued) say(m, "<queued " + std::to_string(queued = n) + ">");
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        if (poll(&pfd, 1, 10) <= 0) continue;
        char k = 0;
        if (read(STDIN_FILENO, &k, 1) == 1 && k == 'g') {
          if (!(m.take_signals() & SIGNAL_CONTINUE)) return 2;  // the program would not repaint
          say(m, "<running>");
          pause();
          return 0;
        }
      }
      return 3;
    });
    ASSERT_TRUE(c.read_until("<started>"));
    kill(c.pid, cs.first);
    ASSERT_TRUE(c.read_until("<queued 1>"));
    kill(c.pid, cs.second);
    ASSERT_TRUE(c.read_until("<queued 2>"));
    const size_t before = c.seen.size();
    c.type("g");
    if (cs.stops) {
      int status = 0;
      for (int waited = 0; waitpid(c.pid, &status, WUNTRACED | WNOHANG) == 0 && waited < 5000; waited += 10) {
        pollfd none{-1, 0, 0};
        poll(&none, 1, 10);
      }
      ASSERT_TRUE(WIFSTOPPED(status));
      EXPECT_TRUE(c.canonical());
      kill(c.pid, SIGCONT);
    }
    ASSERT_TRUE(c.read_until("<running>"));
    EXPECT_FALSE(c.canonical());
    int status = 0;
    EXPECT_EQ(waitpid(c.pid, &status, WUNTRACED | WNOHANG), 0) << "stopped for good";
    // The screen comes back in front of what is written next.
    const std::string after = c.seen.substr(before);
    EXPECT_LT(after.find("\x1b[?1049h"), after.find("<running>"));
  }
}

// A signal the program does not catch ends it as the signal would, but only after the
// terminal has been put back.
TEST(HostTerminal, SignalThatEndsTheProcessPutsTheTerminalBackFirst) {
  for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGRTMIN}) {
    SCOPED_TRACE(sig);
    Child c(
        [](HostMachine& m) {
          if (!m.terminal_start()) return 1;
          say(m, "<started>");
          await_key(m, 'x');
          return 2;
        },
        [] {
          const rlimit no_core{0, 0};
          setrlimit(RLIMIT_CORE, &no_core);
        });
    ASSERT_TRUE(c.read_until("<started>"));
    ASSERT_FALSE(c.canonical());
    kill(c.pid, sig);
    c.read_until("\x1b[?1049l", 3000);
    EXPECT_TRUE(c.canonical());
    const int status = c.exit_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    const std::string tail = c.seen.substr(c.seen.find("<started>"));
    EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos);  // the alternate screen left
    EXPECT_NE(tail.find("\x1b[?1006l"), std::string::npos);  // no more mouse reports
    EXPECT_NE(tail.find("\x1b[?7h"), std::string::npos);     // autowrap on
  }
}

// Beyond the file size limit a write fails with an error the program reports; the
// process goes on. Pipes closed at the other end likewise.
TEST(HostTerminal, FileSizeLimitAndClosedPipeGiveErrorsNotAnEnd) {
  Child c(
      [](HostMachine&) {
        char path[] = "/tmp/chat3-limit-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return 1;
        unlink(path);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        const bool too_big = errno == EFBIG;
        int ends[2];
        if (pipe(ends) != 0) return 2;
        close(ends[0]);
        const bool broken = write(ends[1], "x", 1) < 0 && errno == EPIPE;
        return too_big && broken ? 0 : 3;
      },
      [] {
        const rlimit small{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &small);
      });
  const int status = c.exit_status();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace chat3
