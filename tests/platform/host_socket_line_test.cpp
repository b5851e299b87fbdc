// The host line as a TCP connection to a service on the loopback: made without blocking, used
// as the line, and a service that closes it is a dead line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host_line.h"

namespace chat3 {
namespace {

constexpr int64_t GIVE_UP_MS = 5000;

// A socket on a free port of 127.0.0.1; listening unless told not to (a refused port).
struct LocalPort {
  int fd = -1;
  std::string port;
  explicit LocalPort(bool listening = true) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && (!listening || listen(fd, 1) == 0) &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = std::to_string(ntohs(a.sin_port));
  }
  ~LocalPort() { close(fd); }
};

// Follows the connection as the program's wait does: on its descriptor when it has one.
LineConnect follow(HostLine& line) {
  const int64_t limit = host_clock_ms() + GIVE_UP_MS;
  for (;;) {
    const LineConnect r = line.connect_state();
    if (r != LineConnect::connecting || host_clock_ms() > limit) return r;
    if (line.write_fd() >= 0) {
      pollfd p{line.write_fd(), POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      sched_yield();  // a name still being looked up has no descriptor to wait on
    }
  }
}

// Reads until `want` bytes came or the line is dead; what came, "<dead>" added on death.
std::string read_line(HostLine& line, size_t want) {
  std::string got;
  const int64_t limit = host_clock_ms() + GIVE_UP_MS;
  while (got.size() < want && host_clock_ms() < limit) {
    uint8_t buf[64];
    const int n = line.read(buf, sizeof buf);
    if (n < 0) return got + "<dead>";
    got.append(reinterpret_cast<char*>(buf), n);
    if (n == 0 && line.read_fd() >= 0) {
      pollfd p{line.read_fd(), POLLIN, 0};
      poll(&p, 1, 100);
    }
  }
  return got;
}

struct SocketLine : ::testing::Test {
  void SetUp() override {
    HostLine probe;
    if (probe.inherited()) GTEST_SKIP() << "standard input is a line here: owned lines are not made";
  }
};

TEST_F(SocketLine, AConnectionCarriesBytesBothWaysAndItsCloseIsADeadLine) {
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    LocalPort service;
    ASSERT_FALSE(service.port.empty());
    HostLine line;
    const LineConnect first = line.connect(host, service.port);
    ASSERT_TRUE(first == LineConnect::connecting || first == LineConnect::connected);
    ASSERT_EQ(follow(line), LineConnect::connected);
    const int peer = accept4(service.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(line.write(reinterpret_cast<const uint8_t*>("hi\r"), 3), 3);
    char got[8] = {};
    EXPECT_EQ(recv(peer, got, 3, MSG_WAITALL), 3);
    EXPECT_EQ(std::string(got, 3), "hi\r");
    EXPECT_EQ(send(peer, "\x82\xA0\r\n", 4, 0), 4);
    EXPECT_EQ(read_line(line, 4), "\x82\xA0\r\n");
    close(peer);
    EXPECT_EQ(read_line(line, 1), "<dead>");
    EXPECT_EQ(line.read_fd(), -1);
    line.close();
  }
}

TEST_F(SocketLine, WritingToAServiceThatWentAwayIsADeadLineNotASignal) {
  LocalPort service;
  HostLine line;
  line.connect("127.0.0.1", service.port);
  ASSERT_EQ(follow(line), LineConnect::connected);
  close(accept4(service.fd, nullptr, nullptr, SOCK_CLOEXEC));
  // The first writes may still be taken; the reset the peer answers with ends the line.
  int result = 0;
  const int64_t limit = host_clock_ms() + GIVE_UP_MS;
  while (result >= 0 && host_clock_ms() < limit) {
    result = line.write(reinterpret_cast<const uint8_t*>("x"), 1);
    if (result >= 0) {
      pollfd p{line.read_fd(), POLLIN, 0};
      poll(&p, 1, 100);
    }
  }
  EXPECT_EQ(result, -1);
}

// In a network of its own whose only address off the loopback is IPv4 (as many a container
// has), a child connects to a service on ::1: an address in digits names its family, whatever
// addresses the machine has. 77: the network could not be made here.
int connect_to_ipv6_loopback_on_an_ipv4_machine() {
  if (unshare(CLONE_NEWNET) != 0) return 77;
  if (std::system("PATH=$PATH:/usr/sbin:/sbin; ip link set lo up && ip link add v0 type veth peer name v1 && "
                  "ip addr add 10.9.9.9/24 dev v0 && ip link set v0 up") != 0)
    return 77;
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 77;
  HostLine line;
  const LineConnect first = line.connect("::1", std::to_string(ntohs(a.sin6_port)));
  const LineConnect r = first == LineConnect::connecting ? follow(line) : first;
  if (r == LineConnect::connected) return 0;
  std::fprintf(stderr, "connecting to ::1 ended with %d\n", static_cast<int>(r));
  return 1;
}

TEST_F(SocketLine, AnAddressInDigitsIsReachedWhateverFamiliesTheMachineHas) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(connect_to_ipv6_loopback_on_an_ipv4_machine());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network of its own can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A name that does not exist is left out: looking it up would ask a name server off this machine.
TEST_F(SocketLine, APortNobodyListensOnIsRefused) {
  LocalPort closed(false);
  ASSERT_FALSE(closed.port.empty());
  HostLine line;
  const LineConnect first = line.connect("127.0.0.1", closed.port);
  EXPECT_EQ(first == LineConnect::connecting ? follow(line) : first, LineConnect::refused);
  EXPECT_EQ(line.write_fd(), -1);
}

TEST_F(SocketLine, AConnectionGivenUpWhileItIsMadeLeavesNothingOpen) {
  LocalPort service;
  HostLine line;
  line.connect("localhost", service.port);
  line.close();  // at once, most likely while the name is still being looked up
  EXPECT_EQ(line.write_fd(), -1);
  EXPECT_EQ(line.read_fd(), -1);
  EXPECT_EQ(line.connect_state(), LineConnect::failed);
}

}  // namespace
}  // namespace chat3
