// The host machine on a real pseudo-terminal: raw mode, the alternate screen and their
// undoing on every way out. Each case runs the machine in a child process whose
// controlling terminal is the pty.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/host_machine.h"
#include "platform/host_safety_net.h"

namespace chat3 {
namespace {

struct Child {
  pid_t pid = -1;
  int master = -1;
  std::string seen;  // everything the child wrote to the terminal

  // `prepare` runs in the child before the machine exists (to hand it a line, say).
  explicit Child(const std::function<int(HostMachine&)>& body, const std::function<void()>& prepare = {}) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("CHAT_KITTY", "0", 1);
      unsetenv("CHAT_MOUSE");
      if (prepare) prepare();
      // Nothing may unwind out of here into the test runner: an exception that escapes is
      // the process's end, as in the program.
      auto* m = new HostMachine;
      _exit([&]() noexcept { return body(*m); }());
    }
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }

  // Reads until `marker` shows up (true) or the time is up.
  bool read_until(const std::string& marker, int ms = 5000) {
    for (int waited = 0; seen.find(marker) == std::string::npos; waited += 20) {
      if (waited > ms) return false;
      pollfd pfd{master, POLLIN, 0};
      if (poll(&pfd, 1, 20) <= 0) continue;
      char buf[4096];
      const ssize_t k = read(master, buf, sizeof buf);
      if (k <= 0) return seen.find(marker) != std::string::npos;
      seen.append(buf, static_cast<size_t>(k));
    }
    return true;
  }
  void type(const std::string& s) { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  int exit_status() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  bool canonical() {
    termios t{};
    tcgetattr(master, &t);
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }
};

void say(HostMachine& m, const std::string& s) { m.write_terminal(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())); }

// Waits for the key `k` on the terminal, through the machine's own wait.
bool await_key(HostMachine& m, char k) {
  for (int i = 0; i < 500; ++i) {
    WaitSet w;
    w.deadline_ms = m.monotonic_ms() + 20;
    m.wait(w);
    uint8_t buf[64];
    const int n = m.read_terminal(buf, sizeof buf);
    for (int j = 0; j < n; ++j)
      if (buf[j] == k) return true;
  }
  return false;
}

// Signals that arrived during one wait of at most a second, through the machine's own wait.
unsigned signals_after_a_wait(HostMachine& m) {
  WaitSet w;
  w.deadline_ms = m.monotonic_ms() + 1000;
  m.wait(w);
  return m.take_signals();
}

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

namespace chat3 {
namespace {

TEST(HostProcesses, CommandRunsOnTheConsoleAndGivesItsStatus) {
  Child c([](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    m.terminal_suspend();
    const int status = m.run_command("/bin/sh", "echo from-the-shell; exit 3");
    m.terminal_resume();
    return status == 3 ? 0 : 10 + status;
  });
  ASSERT_TRUE(c.read_until("from-the-shell"));
  const int status = c.exit_status();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HostProcesses, DetachedCommandGetsNoTerminalAndNoDescriptorOfOurs) {
  char dir[] = "/tmp/chat3-host-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/fds";
  Child c([&](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    m.run_detached("ls -l /proc/$$/fd > " + out + ".tmp; mv " + out + ".tmp " + out);
    return 0;
  });
  const int status = c.exit_status();
  ASSERT_TRUE(WIFEXITED(status));
  std::string listing;
  for (int i = 0; i < 250 && listing.empty(); ++i) {
    if (FILE* f = fopen(out.c_str(), "r")) {
      char buf[4096];
      const size_t k = fread(buf, 1, sizeof buf, f);
      listing.assign(buf, k);
      fclose(f);
    } else {
      usleep(20000);
    }
  }
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing.find("/dev/pts"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("/dev/tty"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("pipe:"), std::string::npos) << listing;  // the signal pipe stays ours
  EXPECT_NE(listing.find("/dev/null"), std::string::npos) << listing;
  std::remove(out.c_str());
  rmdir(dir);
}


TEST(HostProcesses, DetachedCommandIsNotWaitedFor) {
  char dir[] = "/tmp/chat3-host-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The command waits until the test writes to it; the program must go on meanwhile.
  Child c([&](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    m.run_detached("cat " + fifo + " > /dev/null");
    say(m, "<returned>");
    pause();
    return 0;
  });
  EXPECT_TRUE(c.read_until("<returned>"));
  int fd = -1;
  for (int i = 0; i < 250 && fd < 0; ++i) {
    fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // fails until the command reads it
    if (fd < 0) usleep(20000);
  }
  EXPECT_GE(fd, 0) << "the command never started";
  if (fd >= 0) close(fd);
  unlink(fifo.c_str());
  rmdir(dir);
}


TEST(HostProcesses, WhatGoesToStandardOutputReachesTheTerminalWhenStandardOutputIsTheLine) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Child c(
      [](HostMachine& m) {
        if (!m.line_inherited() || !m.terminal_start()) return 1;
        m.write_stdout("<to-the-user>");
        say(m, "<done>");
        pause();
        return 0;
      },
      [&] {  // the parent's connection on standard input and output
        dup2(sv[1], STDIN_FILENO);
        dup2(sv[1], STDOUT_FILENO);
        close(sv[0]);
        close(sv[1]);
      });
  close(sv[1]);
  ASSERT_TRUE(c.read_until("<done>"));
  EXPECT_NE(c.seen.find("<to-the-user>"), std::string::npos);
  char buf[64];
  EXPECT_EQ(recv(sv[0], buf, sizeof buf, MSG_DONTWAIT), -1);  // nothing went down the line
  close(sv[0]);
}

}  // namespace
}  // namespace chat3
