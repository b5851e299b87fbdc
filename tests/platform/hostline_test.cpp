// The host line against a real pseudo-terminal pair: the test holds the master side (the
// "modem") and a descriptor of the slave to look at its termios.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host_line.h"

namespace chat3 {
namespace {

struct PtyLine : ::testing::Test {
  int master = -1, slave = -1;
  std::string device;
  struct termios before {};

  void SetUp() override {
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    device = name;
    // What a parent left behind: 9600 7E1, hang-up on close, cooked mode.
    struct termios t {};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    t.c_cflag = (t.c_cflag & ~(CSIZE | CSTOPB | CRTSCTS)) | CS7 | PARENB | HUPCL | CREAD;
    t.c_lflag |= ICANON | ECHO;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    HostLine probe;
    if (probe.inherited()) GTEST_SKIP() << "standard input is a line here: owned opens are not made";
  }
  void TearDown() override {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  struct termios now() const {
    struct termios t {};
    EXPECT_EQ(tcgetattr(slave, &t), 0);
    return t;
  }
  LineOpenRequest request(int speed, bool keep) const {
    LineOpenRequest r;
    r.device = device;
    r.speed = speed;
    r.keep_parameters = keep;
    return r;
  }
  std::string lock_file() const {
    std::string n = device.substr(5);  // below /dev
    for (char& c : n)
      if (c == '/') c = '_';
    return "/var/lock/LCK.." + n;
  }
};

TEST_F(PtyLine, AnOwnedLineGetsTheSpeedAnd8N1AndLosesHangUpOnClose) {
  HostLine line;
  ASSERT_EQ(line.open(request(2400, false)), LineOpenResult::ok);
  const struct termios t = now();
  EXPECT_EQ(cfgetospeed(&t), B2400);
  EXPECT_EQ(cfgetispeed(&t), B2400);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | HUPCL), 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_GE(line.read_fd(), 0);
  EXPECT_NE(fcntl(line.read_fd(), F_GETFD) & FD_CLOEXEC, 0);

  line.close();
  const struct termios after = now();
  EXPECT_EQ(cfgetospeed(&after), B2400);  // the speed stays as the run set it
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
  EXPECT_EQ(after.c_cflag & ~(CBAUD | HUPCL), before.c_cflag & ~(CBAUD | HUPCL));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(line.read_fd(), -1);
}

TEST_F(PtyLine, KeepingTheParametersLeavesSpeedAndFrameAlone) {
  HostLine line;
  ASSERT_EQ(line.open(request(2400, true)), LineOpenResult::ok);
  const struct termios t = now();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & ~HUPCL, before.c_cflag & ~HUPCL);
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);  // raw all the same
  line.close();
  const struct termios after = now();
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~HUPCL);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_F(PtyLine, BytesFlowBothWaysAndAHangUpMakesTheLineDead) {
  HostLine line;
  ASSERT_EQ(line.open(request(9600, false)), LineOpenResult::ok);
  uint8_t buf[64];
  EXPECT_EQ(line.read(buf, sizeof buf), 0);  // nothing yet, never blocks
  ASSERT_EQ(write(master, "AT\r\x82\xa0", 5), 5);
  int got = 0;
  while (got < 5) {
    pollfd pfd{line.read_fd(), POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 5000), 1);  // the pty hands the bytes on: an event, not a sleep
    const int n = line.read(buf + got, sizeof buf - got);
    ASSERT_GE(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "AT\r\x82\xa0");
  EXPECT_EQ(line.write(reinterpret_cast<const uint8_t*>("OK\r"), 3), 3);
  char out[8] = {};
  EXPECT_EQ(read(master, out, sizeof out), 3);
  EXPECT_EQ(std::string(out, 3), "OK\r");

  close(master);
  master = -1;
  EXPECT_EQ(line.read(buf, sizeof buf), -1);
  EXPECT_EQ(line.read_fd(), -1);
  line.close();
}

TEST_F(PtyLine, WhatIsNoTtyOrCannotBeOpenedFailsEvenKeepingTheParameters) {
  char file[] = "/tmp/chat3-notty-XXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  for (bool keep : {false, true}) {
    HostLine line;
    LineOpenRequest r = request(9600, keep);
    r.device = file;
    EXPECT_EQ(line.open(r), LineOpenResult::not_a_tty);
    r.device = "/dev/no-such-tty";
    EXPECT_EQ(line.open(r), LineOpenResult::cannot_open);
    EXPECT_EQ(line.read_fd(), -1);
  }
  unlink(file);
}

TEST_F(PtyLine, ADeviceInUseIsBusy) {
  // Held with flock by another program.
  const int other = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  {
    HostLine line;
    EXPECT_EQ(line.open(request(9600, false)), LineOpenResult::busy);
  }
  close(other);
  // Held by another line of this process.
  HostLine first, second;
  ASSERT_EQ(first.open(request(9600, false)), LineOpenResult::ok);
  EXPECT_EQ(second.open(request(9600, false)), LineOpenResult::busy);
  first.close();
  EXPECT_EQ(second.open(request(9600, false)), LineOpenResult::ok);
  second.close();
}

TEST_F(PtyLine, TheUucpLockNamesUsAndAStaleOneIsCleared) {
  if (access("/var/lock", W_OK) != 0) GTEST_SKIP() << "no writable /var/lock";
  const std::string lock = lock_file();
  auto write_lock = [&](long pid) {
    FILE* f = fopen(lock.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%10ld\n", pid);
    fclose(f);
  };
  auto lock_pid = [&]() -> long {
    FILE* f = fopen(lock.c_str(), "r");
    if (!f) return 0;
    long pid = 0;
    if (fscanf(f, "%ld", &pid) != 1) pid = -1;
    fclose(f);
    return pid;
  };

  {
    HostLine line;
    ASSERT_EQ(line.open(request(9600, false)), LineOpenResult::ok);
    EXPECT_EQ(lock_pid(), static_cast<long>(getpid()));
    line.close();
    EXPECT_EQ(access(lock.c_str(), F_OK), -1);
  }

  // A lock of a process that is gone.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  write_lock(child);
  {
    HostLine line;
    EXPECT_EQ(line.open(request(9600, false)), LineOpenResult::ok);
    EXPECT_EQ(lock_pid(), static_cast<long>(getpid()));
  }
  EXPECT_EQ(access(lock.c_str(), F_OK), -1);

  // A lock of a live process (init).
  write_lock(1);
  {
    HostLine line;
    EXPECT_EQ(line.open(request(9600, false)), LineOpenResult::busy);
  }
  EXPECT_EQ(lock_pid(), 1);
  unlink(lock.c_str());
}

TEST_F(PtyLine, AFailedOpenSaysWhy) {
  HostLine line;
  LineOpenRequest r = request(9600, false);
  r.device = "/dev/no-such-tty";
  ASSERT_EQ(line.open(r), LineOpenResult::cannot_open);
  EXPECT_EQ(line.failure().error, ENOENT);
  EXPECT_EQ(line.failure().device, "/dev/no-such-tty");
  EXPECT_EQ(line.failure().system_text, "No such file or directory");

  char file[] = "/tmp/chat3-why-XXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  r.device = file;
  ASSERT_EQ(line.open(r), LineOpenResult::not_a_tty);
  EXPECT_EQ(line.failure().error, ENOTTY);

  // No permission, and a file no group may use: no group is named. Root may open anything,
  // so the open is made by a child that has become nobody.
  ASSERT_EQ(chmod(file, 0), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    HostLine other;
    const LineOpenResult result = other.open(r);
    const std::string said = std::to_string(static_cast<int>(result)) + " " + std::to_string(other.failure().error) +
                             " " + other.failure().group;
    if (write(report[1], said.data(), said.size()) < 0) _exit(3);
    _exit(0);
  }
  close(report[1]);
  char buf[128] = {};
  const ssize_t n = read(report[0], buf, sizeof buf - 1);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf), std::to_string(static_cast<int>(LineOpenResult::cannot_open)) + " " +
                                  std::to_string(EACCES) + " ");
  unlink(file);

  // Held by a live program whose lock file names it.
  if (access("/var/lock", W_OK) != 0) GTEST_SKIP() << "no writable /var/lock";
  FILE* lock = fopen(lock_file().c_str(), "w");
  ASSERT_NE(lock, nullptr);
  fprintf(lock, "%10d\n", 1);
  fclose(lock);
  EXPECT_EQ(line.open(request(9600, false)), LineOpenResult::busy);
  EXPECT_EQ(line.failure().error, EBUSY);
  EXPECT_EQ(line.failure().holder_pid, 1);
  unlink(lock_file().c_str());
  ASSERT_EQ(line.open(request(9600, false)), LineOpenResult::ok);
  EXPECT_EQ(line.failure().error, 0);
  line.close();
}

// The parent's line named by CHAT_LINE_FD: used as it stands, never closed.
TEST(InheritedLine, ADescriptorHandedOverIsUsedAsItStands) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const int flags = fcntl(sv[0], F_GETFL);
  setenv("CHAT_LINE_FD", std::to_string(sv[0]).c_str(), 1);
  {
    HostLine line;
    EXPECT_TRUE(line.inherited());
    EXPECT_EQ(line.open(LineOpenRequest{"/dev/ttyS0", 9600, false}), LineOpenResult::ok);
    EXPECT_EQ(line.read_fd(), sv[0]);
    EXPECT_EQ(line.write_fd(), sv[0]);
    uint8_t buf[16];
    EXPECT_EQ(line.read(buf, sizeof buf), 0);  // nothing waiting: no block on a blocking descriptor
    ASSERT_EQ(write(sv[1], "hello", 5), 5);
    EXPECT_EQ(line.read(buf, sizeof buf), 5);
    EXPECT_EQ(line.write(reinterpret_cast<const uint8_t*>("bye"), 3), 3);
    char out[8] = {};
    EXPECT_EQ(read(sv[1], out, sizeof out), 3);
    line.close();
    EXPECT_EQ(fcntl(sv[0], F_GETFL), flags);  // no O_NONBLOCK left behind
    close(sv[1]);
    EXPECT_EQ(line.read(buf, sizeof buf), -1);  // the parent's end went away
    EXPECT_EQ(line.read_fd(), -1);
  }
  EXPECT_NE(fcntl(sv[0], F_GETFD), -1);  // never closed by the program
  unsetenv("CHAT_LINE_FD");
  close(sv[0]);
}

}  // namespace
}  // namespace chat3
