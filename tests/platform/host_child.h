// A child process run on a real pseudo-terminal with the host machine in it, for the host
// tests: what it wrote to the terminal, its exit and the terminal's modes.
#pragma once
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

inline void say(HostMachine& m, const std::string& s) { m.write_terminal(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())); }

// Waits for the key `k` on the terminal, through the machine's own wait.
inline bool await_key(HostMachine& m, char k) {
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
inline unsigned signals_after_a_wait(HostMachine& m) {
  WaitSet w;
  w.deadline_ms = m.monotonic_ms() + 1000;
  m.wait(w);
  return m.take_signals();
}

}  // namespace chat3
