#include "platform/host_line.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace chat3 {

namespace {

constexpr const char* LOCK_DIR = "/var/lock";
// A blocking descriptor that poll() calls writable may still take only a little.
constexpr int INHERITED_WRITE_CHUNK = 128;
constexpr int DRAIN_LIMIT_MS = 1000;
// A command whose pty closed is about to exit: its status is worth a short wait.
constexpr int DEATH_PATIENCE_MS = 200;

bool is_socket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool fd_is_open(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

bool parse_fd(const char* s, int& fd) {
  if (!s || !*s) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (errno || *end || v < 0 || v > 1 << 20) return false;
  fd = static_cast<int>(v);
  return true;
}

speed_t speed_code(int bps) {
  switch (bps) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

// The name of the UUCP lock file: the device below /dev, '/' as '_'.
std::string lock_file_for(const std::string& device) {
  char* real = realpath(device.c_str(), nullptr);
  std::string name = real ? real : device;
  std::free(real);
  if (name.rfind("/dev/", 0) == 0) name.erase(0, 5);
  for (char& c : name)
    if (c == '/') c = '_';
  return std::string(LOCK_DIR) + "/LCK.." + name;
}

// The PID a lock file names, 0 when unreadable.
pid_t lock_owner(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char buf[32] = {};
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  return static_cast<pid_t>(std::strtol(buf, nullptr, 10));
}

enum class LockResult { taken, skipped, busy };

// HDB-style lock: the PID in ten columns. A lock of a process that is gone is cleared.
// Where the lock directory is not ours to write, the lock is skipped (flock still holds).
LockResult take_uucp_lock(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      char buf[16];
      const int n = std::snprintf(buf, sizeof buf, "%10d\n", static_cast<int>(getpid()));
      const bool ok = ::write(fd, buf, n) == n;
      ::close(fd);
      if (!ok) {
        unlink(path.c_str());
        return LockResult::skipped;
      }
      return LockResult::taken;
    }
    if (errno != EEXIST) return LockResult::skipped;
    const pid_t owner = lock_owner(path);
    if (owner > 0 && owner != getpid() && (kill(owner, 0) == 0 || errno == EPERM)) return LockResult::busy;
    if (owner == getpid()) return LockResult::busy;  // already held by this very process
    if (unlink(path.c_str()) != 0) return LockResult::skipped;  // stale but not ours to clear
  }
  return LockResult::skipped;
}

// The controlling terminal, whatever the name it was opened by: tcgetsid succeeds only there.
bool is_own_terminal(int fd) { return isatty(fd) && tcgetsid(fd) != -1; }

LineOpenFailure own_terminal_failure(const std::string& device) {
  LineOpenFailure f;
  f.error = EBUSY;
  f.device = device;
  f.refusal = LineRefusal::own_terminal;
  return f;
}

// Raw mode on the input, output and local flags only: the frame (c_cflag) stays.
void make_raw(struct termios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // VMIN 1: an empty non-blocking read says EAGAIN, so a read of 0 means hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace

LineOpenFailure describe_open_failure(const std::string& device, int err) {
  LineOpenFailure f;
  f.error = err;
  f.device = device;
  if (const char* words = strerrordesc_np(err)) f.system_text = words;
  struct stat st {};
  // Joining the group helps only where the group may both read and write, and root's group
  // is not one a user joins.
  constexpr mode_t GROUP_RW = S_IRGRP | S_IWGRP;
  if ((err == EACCES || err == EPERM) && stat(device.c_str(), &st) == 0 && st.st_gid != 0 &&
      (st.st_mode & GROUP_RW) == GROUP_RW) {
    struct group gr {};
    struct group* found = nullptr;
    char buf[1024];
    if (getgrgid_r(st.st_gid, &gr, buf, sizeof buf, &found) == 0 && found) f.group = found->gr_name;
    else f.group = std::to_string(st.st_gid);
  }
  if (err == EBUSY) {
    const pid_t owner = lock_owner(lock_file_for(device));
    if (owner > 0 && owner != getpid() && (kill(owner, 0) == 0 || errno == EPERM)) f.holder_pid = owner;
  }
  return f;
}

int64_t host_clock_ms(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

HostLine::~HostLine() { close(); }

void HostLine::decide_inherited() {
  if (decided_) return;
  decided_ = true;
  // A descriptor named but unusable is not the line, and no other line is taken in its place:
  // the open says why.
  if (const char* named = std::getenv("CHAT_LINE_FD"); named && *named) {
    const std::string device = std::string("CHAT_LINE_FD=") + named;
    int fd = -1;
    if (!parse_fd(named, fd)) {
      handed_refused_ = describe_open_failure(device, EINVAL);
      handed_refused_.refusal = LineRefusal::not_a_number;
    } else if (!fd_is_open(fd)) {
      handed_refused_ = describe_open_failure(device, EBADF);
    } else if (is_own_terminal(fd)) {
      handed_refused_ = own_terminal_failure(device);
    } else {
      inherited_ = true;
      in_fd_ = out_fd_ = fd;
      in_socket_ = out_socket_ = is_socket(fd);
    }
    return;
  }
  // stdin is the parent's connection when it is a socket, or a tty that is not our
  // controlling terminal (tcgetsid succeeds only on the controlling terminal).
  if (is_socket(STDIN_FILENO) || (isatty(STDIN_FILENO) && !is_own_terminal(STDIN_FILENO))) {
    inherited_ = true;
    in_fd_ = STDIN_FILENO;
    out_fd_ = STDOUT_FILENO;
    in_socket_ = is_socket(in_fd_);
    out_socket_ = is_socket(out_fd_);
  }
}

bool HostLine::inherited() {
  decide_inherited();
  return inherited_;
}

LineOpenResult HostLine::open(const LineOpenRequest& req) {
  if (inherited()) return LineOpenResult::ok;  // the parent's line is used as it stands
  if (open_) return LineOpenResult::ok;
  dead_ = false;
  failure_ = {};
  if (handed_refused_.error != 0) {
    failure_ = handed_refused_;
    return LineOpenResult::cannot_open;
  }

  const int fd = ::open(req.device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    failure_ = describe_open_failure(req.device, errno);
    return failure_.error == EBUSY ? LineOpenResult::busy : LineOpenResult::cannot_open;
  }
  struct termios found {};
  if (!isatty(fd) || tcgetattr(fd, &found) != 0) {
    ::close(fd);
    failure_ = describe_open_failure(req.device, ENOTTY);
    return LineOpenResult::not_a_tty;
  }
  // By any name (/dev/tty, its /dev/pts/N): taken as the line, every key would go to the
  // service and nothing could end the program.
  if (is_own_terminal(fd)) {
    ::close(fd);
    failure_ = own_terminal_failure(req.device);
    return LineOpenResult::busy;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    failure_ = describe_open_failure(req.device, EBUSY);
    return LineOpenResult::busy;
  }
  const std::string lock = lock_file_for(req.device);
  const LockResult lr = take_uucp_lock(lock);
  if (lr == LockResult::busy) {
    ::close(fd);
    failure_ = describe_open_failure(req.device, EBUSY);
    return LineOpenResult::busy;
  }
  lock_path_ = lr == LockResult::taken ? lock : std::string();
  ioctl(fd, TIOCEXCL);

  struct termios t = found;
  make_raw(t);
  if (!req.keep_parameters) {
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    t.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
    const speed_t sp = speed_code(req.speed);
    if (sp != B0) {
      cfsetispeed(&t, sp);
      cfsetospeed(&t, sp);
    }
  }
  // Leaving the program must never hang up the modem.
  t.c_cflag &= ~HUPCL;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    failure_ = describe_open_failure(req.device, errno);
    struct termios keep_call = found;
    keep_call.c_cflag &= ~HUPCL;
    tcsetattr(fd, TCSANOW, &keep_call);
    ::close(fd);
    release_lock();
    return LineOpenResult::cannot_open;
  }
  int bits = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &bits);  // a pty has no modem lines: failing here is fine

  fd_ = fd;
  saved_ = found;
  have_saved_ = true;
  open_ = true;
  return LineOpenResult::ok;
}

int HostLine::read(uint8_t* buf, int cap) {
  if (dead_) return -1;
  if (cap <= 0) return 0;
  if (inherited()) {
    pollfd pfd{in_fd_, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0) return 0;
    if (pfd.revents & POLLNVAL) return dead_ = true, -1;
    if (!(pfd.revents & POLLIN)) {
      if (pfd.revents & (POLLHUP | POLLERR)) return dead_ = true, -1;
      return 0;
    }
    const ssize_t n = in_socket_ ? recv(in_fd_, buf, cap, MSG_DONTWAIT) : ::read(in_fd_, buf, cap);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    dead_ = true;
    return -1;
  }
  if (!open_) return 0;
  const ssize_t n = ::read(fd_, buf, cap);
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  dead_ = true;  // 0: hung up; EIO: the other side of a pty is gone
  reap_child(DEATH_PATIENCE_MS);
  return -1;
}

int HostLine::write(const uint8_t* buf, int n) {
  if (dead_) return -1;
  if (n <= 0) return 0;
  if (inherited()) {
    pollfd pfd{out_fd_, POLLOUT, 0};
    if (poll(&pfd, 1, 0) <= 0) return 0;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) return dead_ = true, -1;
    if (!(pfd.revents & POLLOUT)) return 0;
    ssize_t k;
    if (out_socket_) {
      k = send(out_fd_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
      k = ::write(out_fd_, buf, n < INHERITED_WRITE_CHUNK ? n : INHERITED_WRITE_CHUNK);
    }
    if (k >= 0) return static_cast<int>(k);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    dead_ = true;
    return -1;
  }
  if (!open_) return 0;
  // A service that went away must not end the process with SIGPIPE.
  const ssize_t k = socket_ ? send(fd_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd_, buf, n);
  if (k >= 0) return static_cast<int>(k);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  dead_ = true;
  return -1;
}

void HostLine::close() {
  give_up_connecting();
  if (!open_) return;
  open_ = false;
  if (command_) {
    command_ = false;
    end_child();
    dead_ = false;
    return;
  }
  if (socket_) {
    socket_ = false;
    ::close(fd_);  // what is still queued goes out on its own
    fd_ = -1;
    dead_ = false;
    return;
  }
  // Output held back by flow control gets about a second, then it is dropped.
  const int64_t limit = host_clock_ms() + DRAIN_LIMIT_MS;
  int queued = 0;
  while (!dead_ && ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && host_clock_ms() < limit) poll(nullptr, 0, 10);
  tcflush(fd_, TCOFLUSH);
  if (have_saved_) {
    struct termios now {};
    struct termios back = saved_;
    if (tcgetattr(fd_, &now) == 0) {
      // The speed stays as this run set it, like the divisor of a UART.
      cfsetispeed(&back, cfgetispeed(&now));
      cfsetospeed(&back, cfgetospeed(&now));
    }
    back.c_cflag &= ~HUPCL;
    tcsetattr(fd_, TCSANOW, &back);
  }
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // drops the flock too
  fd_ = -1;
  have_saved_ = false;
  release_lock();
  dead_ = false;
}

void HostLine::release_lock() {
  if (lock_path_.empty()) return;
  if (lock_owner(lock_path_) == getpid()) unlink(lock_path_.c_str());
  lock_path_.clear();
}

int HostLine::read_fd() const {
  if (dead_) return -1;
  if (decided_ && inherited_) return in_fd_;
  return open_ ? fd_ : -1;
}

int HostLine::write_fd() const {
  if (connecting_fd_ >= 0) return connecting_fd_;
  if (dead_) return -1;
  if (decided_ && inherited_) return out_fd_;
  return open_ ? fd_ : -1;
}

}  // namespace chat3
