// The line as a command on a pty of its own: anything that speaks on its terminal (ssh -t,
// a dialler, a simulated room) can be the line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_line.h"
#include "platform/host_safety_net.h"

namespace chat3 {

namespace {

constexpr int HANGUP_PATIENCE_MS = 1000;
constexpr int POLL_STEP_MS = 5;

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_command(const char* slave_path, const char* command) {
  signal(SIGCHLD, SIG_DFL);  // before the mask opens: the parent's handler must not run here
  default_signals();
  setsid();
  // Opened without O_NOCTTY in a new session: the pty becomes the controlling terminal.
  const int slave = ::open(slave_path, O_RDWR);
  if (slave < 0) _exit(126);
  ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd)
    if (slave != fd) dup2(slave, fd);
  close_the_rest();
  execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

LineOpenResult HostLine::exec(const std::string& command) {
  close();
  dead_ = false;
  failure_ = {};
  exit_ = {};
  const auto fail = [&](int err) {
    failure_ = describe_open_failure("exec:" + command, err);
    return LineOpenResult::cannot_open;
  };
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return fail(errno);
  char slave_path[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slave_path, sizeof slave_path) != 0) {
    const int err = errno;
    ::close(master);
    return fail(err);
  }
  // Raw both ways: bytes pass as on a serial line, and the command sets what modes it wants.
  const int slave = ::open(slave_path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) {
    struct termios t {};
    if (tcgetattr(slave, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(slave, TCSANOW, &t);
    }
    struct winsize ws {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &ws);
  }
  // A parent that left SIGCHLD ignored would have the child reaped unseen, its status lost.
  struct sigaction old {};
  if (sigaction(SIGCHLD, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) signal(SIGCHLD, SIG_DFL);
  const pid_t pid = fork();
  if (pid == 0) become_command(slave_path, command.c_str());
  const int err = errno;
  // Held until the child has it open, so that its first output is never a hang-up.
  if (slave >= 0) ::close(slave);
  if (pid < 0) {
    ::close(master);
    return fail(err);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fd_ = master;
  child_ = pid;
  command_ = open_ = true;
  return LineOpenResult::ok;
}

// Takes the command's status when it has ended, waiting at most `patience_ms` for it.
void HostLine::reap_child(int patience_ms) {
  if (child_ <= 0) return;
  const int64_t limit = host_clock_ms() + patience_ms;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(child_, &status, WNOHANG);
    if (r == child_) {
      exit_.known = true;
      exit_.signalled = WIFSIGNALED(status);
      exit_.code = exit_.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
      child_ = -1;
      return;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {  // not ours to wait for any more
      child_ = -1;
      return;
    }
    if (host_clock_ms() >= limit) return;
    poll(nullptr, 0, POLL_STEP_MS);
  }
}

// Closing the master hangs the command up; one that outlives the hang-up is killed, and
// either way it is reaped.
void HostLine::end_child() {
  ::close(fd_);
  fd_ = -1;
  if (child_ <= 0) return;
  reap_child(0);
  if (child_ <= 0) return;
  kill(-child_, SIGHUP);
  kill(child_, SIGHUP);
  reap_child(HANGUP_PATIENCE_MS);
  if (child_ <= 0) return;
  kill(-child_, SIGKILL);
  kill(child_, SIGKILL);
  reap_child(HANGUP_PATIENCE_MS);
}

}  // namespace chat3
