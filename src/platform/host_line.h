// The host's tty device for the serial line: an owned device opened and locked by the
// program, or the parent's connection inherited on standard input/output.
#pragma once
#include <sys/types.h>
#include <termios.h>

struct addrinfo;

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/machine.h"

namespace chat3 {

// Milliseconds on the given clock, for the host's own short waits.
int64_t host_clock_ms(clockid_t id = CLOCK_MONOTONIC);

// Why opening `device` failed with `err`, as the user needs to know it: for a missing
// permission the group to join, where joining it would help; for a held device who holds it.
LineOpenFailure describe_open_failure(const std::string& device, int err);

class HostLine {
 public:
  HostLine() = default;
  HostLine(const HostLine&) = delete;
  HostLine& operator=(const HostLine&) = delete;
  ~HostLine();

  // The parent handed its connection over (decided once, on the first call): CHAT_LINE_FD
  // names an open descriptor other than the controlling terminal, or, without CHAT_LINE_FD,
  // standard input is a tty other than the controlling terminal, or a socket. A CHAT_LINE_FD
  // that cannot be the line makes every open fail with the reason.
  bool inherited();
  // Opens and locks an owned device; on an inherited line it only takes the descriptors.
  LineOpenResult open(const LineOpenRequest& req);
  // Why the last open failed; error 0 when it did not.
  const LineOpenFailure& failure() const { return failure_; }
  // Non-blocking: bytes moved, 0 none, -1 the line is dead (EOF, EIO, hang-up).
  int read(uint8_t* buf, int cap);
  int write(const uint8_t* buf, int n);
  // Owned: drains at most about 1 s, puts back the termios found at open (speed and HUPCL
  // excepted), unlocks and closes. Inherited: nothing is closed.
  void close();
  // Descriptors to poll; -1 when there is none (closed or dead). While a connection is
  // being made, write_fd is its socket.
  int read_fd() const;
  int write_fd() const;

  // A TCP connection to a service (host_socket_line.cpp): started without waiting, then
  // followed up; once connected it is the owned line, read and written as a device is.
  LineConnect connect(const std::string& host, const std::string& port);
  LineConnect connect_state();

  // A command on a pty of its own (host_exec_line.cpp): the child in its own session with
  // the pty as its controlling terminal and descriptors 0-2 only. Closing hangs it up and
  // reaps it; exit() says how it ended once the line is dead.
  LineOpenResult exec(const std::string& command);
  LineExit exit() const { return exit_; }

 private:
  struct Lookup;
  void decide_inherited();
  void release_lock();
  LineConnect connect_next_address();
  void give_up_connecting();
  void reap_child(int patience_ms);
  void end_child();

  bool socket_ = false;         // fd_ is a connected socket
  bool command_ = false;        // fd_ is the pty master of a command
  pid_t child_ = -1;            // that command, until reaped
  LineExit exit_;
  int connecting_fd_ = -1;
  struct addrinfo* addresses_ = nullptr;  // what the host's name gave
  struct addrinfo* next_address_ = nullptr;
  Lookup* lookup_ = nullptr;    // a name still being looked up
  LineConnect last_failure_ = LineConnect::failed;

  bool decided_ = false;
  bool inherited_ = false;
  int in_fd_ = -1, out_fd_ = -1;  // inherited descriptors
  bool in_socket_ = false, out_socket_ = false;
  int fd_ = -1;                   // owned device
  bool open_ = false;
  bool dead_ = false;
  bool have_saved_ = false;
  struct termios saved_ {};
  std::string lock_path_;  // UUCP lock file we created, empty when none
  LineOpenFailure failure_;
  LineOpenFailure handed_refused_;  // CHAT_LINE_FD named a descriptor that cannot be the line
};

}  // namespace chat3
