// The take-over over a real pseudo-terminal: the termios the line ends up with while the
// program holds it, and what is left after it gives the line back.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "line/takeover.h"
#include "platform/host_line.h"
#include "screen/screen.h"
#include "support/fake_machine.h"

namespace chat3 {
namespace {

// The test machine with the real tty device behind its line.
class PtyMachine : public FakeMachine {
 public:
  HostLine host;
  LineOpenResult line_open(const LineOpenRequest& req) override {
    opens.push_back(req);
    return host.open(req);
  }
  int line_read(uint8_t* buf, int cap) override { return host.read(buf, cap); }
  int line_write(const uint8_t* buf, int n) override { return host.write(buf, n); }
  void line_close() override {
    ++closes;
    host.close();
  }
};

// The machine rig owns a FakeMachine by value; this fixture puts the line and a screen on the
// pty machine instead.
struct PtySystem {
  PtyMachine machine;
  std::unique_ptr<Platform> platform = std::make_unique<Platform>();
  Platform& p = *platform;
  Environment env;
  ScreenState state;
  Screen screen{p, state, env};
  LineState line;
  explicit PtySystem(const std::string& device) {
    machine.env["CHAT_PORT1"] = device;
    platform_start(p, machine);
    line.owns_line = true;
  }
  ~PtySystem() {
    p.exiting = true;
    platform_stop(p);
  }
};

termios termios_of(int fd) {
  termios tio{};
  tcgetattr(fd, &tio);
  return tio;
}

// The text and its terminator may be written, and so arrive, in separate pieces.
std::string read_from(int fd, size_t want) {
  std::string got;
  char buf[16];
  pollfd ready{fd, POLLIN, 0};
  while (got.size() < want && poll(&ready, 1, 1000) == 1) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

struct RealPty : ::testing::Test {
  int master = -1, watcher = -1;
  std::string slave_path;
  void SetUp() override {
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &watcher, name, nullptr, nullptr), 0);
    slave_path = name;
    termios tio = termios_of(watcher);
    // (A pty keeps 8 data bits without parity whatever is asked; the stop bits show the frame.)
    tio.c_cflag |= CSTOPB | HUPCL;
    cfsetispeed(&tio, B2400);
    cfsetospeed(&tio, B2400);
    ASSERT_EQ(tcsetattr(watcher, TCSANOW, &tio), 0);
    HostLine probe;
    if (probe.inherited()) GTEST_SKIP() << "the test runs on a handed-over line";
  }
  void TearDown() override {
    if (watcher >= 0) close(watcher);
    if (master >= 0) close(master);
  }
};

TEST_F(RealPty, OwnedLineGetsSpeedAndEightNOneAndKeepsDtrAtExit) {
  PtySystem s(slave_path);
  s.env.line_speed = 9600;
  start_line(s.line, s.screen);
  ASSERT_FALSE(s.line.offline);
  termios held = termios_of(watcher);
  EXPECT_EQ(cfgetospeed(&held), B9600);
  EXPECT_EQ(held.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(held.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(held.c_cflag & HUPCL, 0u);
  // A line goes out with CR alone.
  send_line(s.p, "abc");
  pump_line(s.p);
  EXPECT_EQ(read_from(master, 4), "abc\r");
  stop_line(s.line, s.p);
  termios left = termios_of(watcher);
  EXPECT_EQ(cfgetospeed(&left), B9600);  // the speed is not put back
  EXPECT_NE(left.c_cflag & CSTOPB, 0u);  // the frame found at open is back
  EXPECT_EQ(left.c_cflag & HUPCL, 0u);  // leaving never hangs up
}

TEST_F(RealPty, SpeedZeroTouchesNeitherSpeedNorFrame) {
  PtySystem s(slave_path);
  s.env.line_speed = 0;
  start_line(s.line, s.screen);
  ASSERT_FALSE(s.line.offline);
  termios held = termios_of(watcher);
  EXPECT_EQ(cfgetospeed(&held), B2400);
  EXPECT_NE(held.c_cflag & CSTOPB, 0u);
  stop_line(s.line, s.p);
  termios left = termios_of(watcher);
  EXPECT_EQ(cfgetospeed(&left), B2400);
  EXPECT_NE(left.c_cflag & CSTOPB, 0u);
}

TEST_F(RealPty, MissingDeviceGoesOffline) {
  PtySystem s("/dev/chat3-no-such-port");
  s.env.line_speed = 9600;
  start_line(s.line, s.screen);
  EXPECT_TRUE(s.line.offline);
}

// Whether to advise joining the device's group: only a group other than root that may both
// read and write the device helps.
TEST(PermissionAdvice, NamesAGroupOnlyWhereJoiningItWouldHelp) {
  char dir[] = "/tmp/chat3-perm-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string device = std::string(dir) + "/ttyS9";
  ASSERT_EQ(close(open(device.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  // A group of its own for the device; as root any group will do.
  const struct group* dialout = getgrnam("dialout");
  const gid_t other = geteuid() == 0 && dialout ? dialout->gr_gid : getegid();
  const std::string other_name = getgrgid(other) ? getgrgid(other)->gr_name : std::to_string(other);
  struct Case {
    mode_t mode;
    gid_t group;
    bool advised;
  } cases[] = {
      {0600, 0, false},      // root:root 0600: no group may use it
      {0660, 0, false},      // root's group: not one to join
      {0660, other, true},
      {0640, other, false},  // the group may read but not write
      {0620, other, false},  // or write but not read
      {0000, other, false},
  };
  for (const Case& c : cases) {
    if (c.group != 0 && other == 0) continue;  // no group but root to try with
    if (chown(device.c_str(), static_cast<uid_t>(-1), c.group) != 0) {
      ADD_FAILURE() << "cannot give the file group " << c.group;
      continue;
    }
    ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
    const LineOpenFailure f = describe_open_failure(device, EACCES);
    EXPECT_EQ(f.group, c.advised ? other_name : "") << std::oct << c.mode << std::dec << " group " << c.group;
  }
  unlink(device.c_str());
  rmdir(dir);
}

// A descriptor handed over by name that cannot be the line: not taken, and the open says why.
TEST(HandedOverDescriptor, OneThatIsNotOpenOrNoNumberIsRefusedWithItsName) {
  struct Case {
    const char* value;
    int error;
  } cases[] = {{"211", EBADF}, {"3x", EINVAL}, {"-1", EINVAL}};
  for (const Case& c : cases) {
    ASSERT_EQ(fcntl(211, F_GETFD), -1);
    setenv("CHAT_LINE_FD", c.value, 1);
    HostLine line;
    EXPECT_FALSE(line.inherited()) << c.value;
    LineOpenRequest req;
    req.device = "/dev/null";
    EXPECT_NE(line.open(req), LineOpenResult::ok) << c.value;
    EXPECT_EQ(line.failure().error, c.error) << c.value;
    EXPECT_EQ(line.failure().device, std::string("CHAT_LINE_FD=") + c.value);
    EXPECT_EQ(line.read_fd(), -1);
  }
  unsetenv("CHAT_LINE_FD");
}

}  // namespace
}  // namespace chat3
