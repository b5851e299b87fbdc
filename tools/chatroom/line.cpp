#include "line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace chatroom {

bool open_pty(Pty& pty) {
  int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0) return false;
  if (grantpt(m) != 0 || unlockpt(m) != 0) {
    close(m);
    return false;
  }
  fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
  // On Linux the termios calls on the master act on the slave: raw from the start,
  // so nothing the room sends is echoed back before chat3 programs the line.
  termios t{};
  if (tcgetattr(m, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(m, TCSANOW, &t);
  }
  const char* name = ptsname(m);
  if (!name) {
    close(m);
    return false;
  }
  pty.master = m;
  pty.slave_name = name;
  // One open and close puts the master in the hung-up state that tells the room
  // nobody holds the line yet.
  int s = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s >= 0) close(s);
  return true;
}

bool make_link(const std::string& path, const std::string& target, std::string& error) {
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = path + " exists and is not a symlink";
      return false;
    }
    unlink(path.c_str());
  }
  if (symlink(target.c_str(), path.c_str()) != 0) {
    error = path + ": " + strerror(errno);
    return false;
  }
  return true;
}

void remove_link(const std::string& path, const std::string& target) {
  char buf[PATH_MAX];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  if (n < 0) return;
  buf[n] = 0;
  if (target == buf) unlink(path.c_str());
}

pid_t start_child(const Pty& pty, const std::vector<std::string>& argv) {
  // The room keeps a slave descriptor of its own for the child's lifetime, so the
  // line never looks hung up before the child has it or after it is gone.
  int s = open(pty.slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s < 0) return -1;
  pid_t pid = fork();
  if (pid != 0) return pid;
  // No setsid(): the child keeps the room's controlling terminal, as a program
  // started from a terminal program does. O_NOCTTY kept the line from becoming it.
  dup2(s, 0);
  dup2(s, 1);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  fprintf(stderr, "chatroom: %s: %s\n", args[0], strerror(errno));
  _exit(127);
}

int open_control(const std::string& path, bool& created, int& keep_open, std::string& error) {
  created = false;
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    if (mkfifo(path.c_str(), 0600) != 0) {
      error = path + ": " + strerror(errno);
      return -1;
    }
    created = true;
  } else if (!S_ISFIFO(st.st_mode)) {
    error = path + " is not a FIFO";
    return -1;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + strerror(errno);
    return -1;
  }
  keep_open = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  return fd;
}

}  // namespace chatroom
