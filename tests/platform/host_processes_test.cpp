// Commands run by the host machine: on the console, detached, and what they write.
#include "host_child.h"

namespace chat3 {
namespace {

TEST(HostProcesses, CommandRunsOnTheConsoleAndGivesItsStatus) {
  Child c([](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    // The terminal is given up before the command runs and taken again afterwards, so the shell
    // writes to a console the machine is not using.
    m.terminal_suspend();
    const int status = m.run_command("/bin/sh", "echo from-the-shell in $(pwd); exit 3", "/tmp");
    m.terminal_resume();
    // The child's exit status carries the result: 0 for the expected 3, 1 if the terminal would
    // not start, otherwise 10 plus what came back, so a shell's 127 would show as 137.
    return status == 3 ? 0 : 10 + status;
  });
  ASSERT_TRUE(c.read_until("from-the-shell in /tmp"));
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
    // $$ is the shell's own process id, so the listing shows the descriptors the detached shell
    // was given. Writing to a .tmp name and renaming it means the test finds either no file or the
    // complete listing.
    m.run_detached("ls -l /proc/$$/fd > " + out + ".tmp; mv " + out + ".tmp " + out);
    return 0;
  });
  const int status = c.exit_status();
  ASSERT_TRUE(WIFEXITED(status));
  std::string listing;
  // The child may exit before the command has finished, so the test polls for the file, 250 times
  // 20 ms or about five seconds.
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
    // Opening a FIFO for reading blocks until a writer opens it. If run_detached waited for the
    // command, <returned> would never be written and read_until would give up.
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
  // Closing the only write end gives cat its end of file, so the detached command ends too instead
  // of outliving the test.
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
        // This runs before the HostMachine is constructed, so the machine finds the socket already
        // in place as descriptors 0 and 1. The originals can then be closed, since the duplicates
        // keep the connection open.
        dup2(sv[1], STDIN_FILENO);
        dup2(sv[1], STDOUT_FILENO);
        close(sv[0]);
        close(sv[1]);
      });
  close(sv[1]);
  ASSERT_TRUE(c.read_until("<done>"));
  EXPECT_NE(c.seen.find("<to-the-user>"), std::string::npos);
  char buf[64];
  // The child is still in pause() and holds its end open, so -1 means no data is waiting. Had it
  // exited, recv would return 0 and the check would fail.
  EXPECT_EQ(recv(sv[0], buf, sizeof buf, MSG_DONTWAIT), -1);  // nothing went down the line
  close(sv[0]);
}


// The notify command: its arguments as given (no shell reads them), only descriptors 0-2,
// none of them a terminal, and a second one refused while the first still runs.
TEST(HostProcesses, NotifierGetsItsArgumentsUnreadByAShellAndRunsOneAtATime) {
  char dir[] = "/tmp/chat3-host-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/args", fifo = std::string(dir) + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string script = std::string(dir) + "/notify";
  {
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The script prints its arguments one per line, then its descriptors, and finally blocks on
    // the FIFO. That last step keeps the first notifier running while the second is tried.
    fprintf(f, "#!/bin/sh\n{ printf '%%s\\n' \"$@\"; ls -l /proc/$$/fd; } > %s.tmp; mv %s.tmp %s; cat %s > /dev/null\n",
            out.c_str(), out.c_str(), out.c_str(), fifo.c_str());
    // The script must be closed before it is run: its text is still buffered until then, and Linux
    // refuses to execute a file that is open for writing.
    fclose(f);
    chmod(script.c_str(), 0700);
  }
  Child c([&](HostMachine& m) {
    if (!m.terminal_start()) return 1;
    // A shell reading this argument would run the touch and create the file owned, so both the
    // unchanged text and the absence of that file are checked below.
    const bool first = m.run_notifier({script, "chat3", "Taro: $(touch " + std::string(dir) + "/owned); `id`"});
    const bool second = m.run_notifier({script, "chat3", "again"});
    say(m, first && !second ? "<one>" : "<wrong>");
    pause();
    return 0;
  });
  EXPECT_TRUE(c.read_until("<one>"));
  std::string listing;
  for (int i = 0; i < 250 && listing.empty(); ++i) {
    if (FILE* f = fopen(out.c_str(), "r")) {
      char buf[4096];
      listing.assign(buf, fread(buf, 1, sizeof buf, f));
      fclose(f);
    } else {
      usleep(20000);
    }
  }
  // rfind with position 0 can match only at the start, so this asks whether the listing begins
  // with the two arguments.
  EXPECT_EQ(listing.rfind("chat3\nTaro: $(touch " + std::string(dir) + "/owned); `id`\n", 0), 0u) << listing;
  EXPECT_NE(access((std::string(dir) + "/owned").c_str(), F_OK), 0);
  EXPECT_EQ(listing.find("/dev/pts"), std::string::npos) << listing;
  EXPECT_EQ(listing.find(" 3 -> "), std::string::npos) << listing;  // 3 is the ls itself at most
  EXPECT_NE(listing.find("0 -> /dev/null"), std::string::npos) << listing;
  // Opening and closing the write end releases the cat at the end of the script, letting the
  // notifier finish.
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) close(fd);
  for (const char* name : {"/args", "/notify", "/fifo"}) unlink((std::string(dir) + name).c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace chat3
