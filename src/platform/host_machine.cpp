// The host machine's core: clocks, the one blocking wait, signals and the safety net that
// restores the terminal however the process ends.
#include "platform/host_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "platform/host_safety_net.h"

namespace chat3 {

namespace {

unsigned signal_bit(int sig) {
  switch (sig) {
    case SIGTERM: return SIGNAL_TERMINATE;
    case SIGHUP: return SIGNAL_HANGUP;
    case SIGINT: return SIGNAL_BREAK;
    case SIGTSTP: return SIGNAL_STOP;
    case SIGCONT: return SIGNAL_CONTINUE;
    case SIGWINCH: return SIGNAL_RESIZE;
    default: return 0;
  }
}

void on_signal(int sig) {
  const int saved_errno = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  if (safety_net().signal_pipe[1] >= 0) (void)!write(safety_net().signal_pipe[1], &b, 1);
  errno = saved_errno;
}

// A signal that ends the process: the terminal first, then the end the signal gives (its
// exit status, a core where it makes one).
void on_fatal_signal(int sig) {
  restore_terminal_now();
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_exit_hook() { restore_terminal_now(); }

[[noreturn]] void on_terminate() {
  restore_terminal_now();
  std::abort();
}

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// Every other signal whose default action ends the process comes unasked, so its handler
// puts the terminal back on the way out. One the parent left ignored stays ignored.
void catch_ending_signals() {
  const auto take = [](int sig) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      set_handler(sig, on_fatal_signal, SA_RESETHAND | SA_NODEFER);
  };
  for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGIO}) take(sig);
#ifdef SIGSTKFLT
  take(SIGSTKFLT);
#endif
#ifdef SIGPWR
  take(SIGPWR);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take(sig);
}

}  // namespace

const int HANDLED_SIGNALS[HANDLED_SIGNAL_COUNT] = {SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};

SafetyNet& safety_net() {
  // Signal handlers and exit hooks can reach nothing else: the one process-wide state.
  static SafetyNet net;
  return net;
}

void restore_terminal_now() {
  SafetyNet& net = safety_net();
  if (!net.armed) return;
  net.armed = 0;
  // The mode first: whoever sees the screen go back finds the terminal normal already.
  tcsetattr(net.tty, TCSANOW, &net.saved);
  if (net.restore_len > 0) (void)!write(net.tty, net.restore, net.restore_len);
}

const int IGNORED_SIGNALS[IGNORED_SIGNAL_COUNT] = {SIGPIPE, SIGXFSZ};

void install_signal_handlers() {
  // Each handler holds the others back: two signals caught on one return to the program
  // would otherwise run their handlers last first, and a continue would come before the
  // stop it answers.
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : HANDLED_SIGNALS) sigaddset(&sa.sa_mask, sig);
  sa.sa_flags = SA_RESTART;
  for (int sig : HANDLED_SIGNALS) sigaction(sig, &sa, nullptr);
  // A write to a closed line or beyond the file size limit fails with an error instead.
  for (int sig : IGNORED_SIGNALS) set_handler(sig, SIG_IGN, 0);
}

HostMachine::HostMachine() {
  stdout_is_line_ = line_.inherited() && line_.write_fd() == STDOUT_FILENO;
  SafetyNet& net = safety_net();
  if (net.signal_pipe[0] < 0 && pipe2(net.signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    net.signal_pipe[0] = net.signal_pipe[1] = -1;
  install_signal_handlers();
  if (!net.hooks_installed) {
    net.hooks_installed = true;
    std::atexit(on_exit_hook);
    std::set_terminate(on_terminate);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) set_handler(sig, on_fatal_signal, SA_RESETHAND | SA_NODEFER);
    catch_ending_signals();
  }
}

HostMachine::~HostMachine() {
  terminal_stop();
  line_.close();
}

int64_t HostMachine::monotonic_ms() { return host_clock_ms(); }

LocalTime HostMachine::local_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm tm{};
  localtime_r(&now.tv_sec, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday + 1, tm.tm_hour, tm.tm_min, tm.tm_sec,
          static_cast<int>(now.tv_nsec / 1000000)};
}

void HostMachine::wait(WaitSet& set) {
  set.terminal_in_ready = set.terminal_out_ready = set.line_in_ready = set.line_out_ready = false;
  set.signalled = false;
  // Keys already here, or a terminal known to be gone (its read reports it): no need to ask.
  if (set.terminal_in && (!early_input_.empty() || (started_ && gone_))) {
    set.terminal_in_ready = true;
    return;
  }
  pollfd fds[4];
  int n = 0;
  const int pipe_fd = safety_net().signal_pipe[0];
  const int pipe_at = n;
  if (pipe_fd >= 0) fds[n++] = {pipe_fd, POLLIN, 0};
  const int tty_at = n;
  if (started_ && !gone_ && tty_ >= 0 && (set.terminal_in || set.terminal_out)) {
    fds[n++] = {tty_, static_cast<short>((set.terminal_in ? POLLIN : 0) | (set.terminal_out ? POLLOUT : 0)), 0};
  }
  const bool watch_tty = n > tty_at;
  const int in_fd = set.line_in ? line_.read_fd() : -1;
  const int out_fd = set.line_out ? line_.write_fd() : -1;
  const int in_at = n;
  if (in_fd >= 0) fds[n++] = {in_fd, POLLIN, 0};
  int out_at = n;
  if (out_fd >= 0) {
    if (out_fd == in_fd) {
      fds[in_at].events |= POLLOUT;
      out_at = in_at;
    } else {
      fds[n++] = {out_fd, POLLOUT, 0};
    }
  }

  int timeout = -1;
  if (set.deadline_ms >= 0) timeout = static_cast<int>(std::max<int64_t>(0, set.deadline_ms - monotonic_ms()));
  const int r = poll(fds, n, timeout);
  if (r < 0) set.signalled = errno == EINTR;  // its byte is in the pipe by now
  if (r <= 0) return;
  constexpr short GONE = POLLHUP | POLLERR | POLLNVAL;
  set.signalled = pipe_fd >= 0 && (fds[pipe_at].revents & POLLIN);
  if (watch_tty) {
    const short got = fds[tty_at].revents;
    if (got & GONE) gone_ = true;
    // A terminal that hung up is read once more: the read reports it gone.
    set.terminal_in_ready = set.terminal_in && (got & (POLLIN | GONE));
    set.terminal_out_ready = set.terminal_out && (got & POLLOUT);
  }
  if (in_fd >= 0) set.line_in_ready = fds[in_at].revents & (POLLIN | GONE);
  if (out_fd >= 0) set.line_out_ready = fds[out_at].revents & (POLLOUT | GONE);
}

// Stop and continue count in the order they came: a continue takes back every stop that
// came before it, however late the bytes are read.
unsigned HostMachine::read_signals(JobSignal& last) {
  unsigned bits = 0;
  const int pipe_fd = safety_net().signal_pipe[0];
  unsigned char buf[64];
  for (;;) {
    const ssize_t k = pipe_fd >= 0 ? read(pipe_fd, buf, sizeof buf) : -1;
    if (k <= 0) break;
    for (ssize_t i = 0; i < k; ++i) {
      if (buf[i] == SIGTSTP) last = JobSignal::stop;
      if (buf[i] == SIGCONT) last = JobSignal::resume;
      bits |= signal_bit(buf[i]);
    }
  }
  return bits;
}

unsigned HostMachine::take_signals() {
  JobSignal last = JobSignal::none;
  unsigned bits = read_signals(last);
  if (last == JobSignal::stop) bits |= stop_for_job_control();
  if (last != JobSignal::none) {
    after_continue();
    bits |= SIGNAL_CONTINUE;  // the program repaints everything
  }
  return bits;
}

// A stop request from outside: the terminal goes back to normal and the process stops,
// unless a continue came while the terminal was being given back.
unsigned HostMachine::stop_for_job_control() {
  const bool was_running = started_ && !suspended_;
  if (was_running) terminal_suspend();
  JobSignal last = JobSignal::stop;
  const unsigned bits = read_signals(last);
  if (last == JobSignal::stop) raise(SIGSTOP);
  if (was_running) terminal_resume();
  return bits;
}

// Running again, after our own stop or one that was not ours to handle (SIGSTOP): whoever
// ran meanwhile may have changed the terminal's mode and screen.
void HostMachine::after_continue() {
  if (!started_ || suspended_ || gone_) return;
  make_raw();
  if (on_screen_) {
    on_screen_ = false;
    screen_pending_ = true;
  }
}

}  // namespace chat3
