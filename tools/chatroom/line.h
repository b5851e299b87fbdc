// The room's end of the line: a pty pair whose other side chat3 opens or inherits.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace chatroom {

struct Pty {
  int master = -1;
  std::string slave_name;
};

// A raw pty pair. Left closed on the slave side, so the master reports a hang-up
// until somebody opens the slave. False with errno set on failure.
bool open_pty(Pty& pty);
// PATH becomes a symlink to the slave; an old symlink there is replaced, anything else refused.
bool make_link(const std::string& path, const std::string& target, std::string& error);
// The link, if it still points where the room put it.
void remove_link(const std::string& path, const std::string& target);
// PROGRAM with the slave as standard input and output; the terminal of the room
// stays the child's controlling terminal. -1 on failure.
pid_t start_child(const Pty& pty, const std::vector<std::string>& argv);
// The FIFO is created if missing (created = true). Returns the read end; `keep_open`
// gets a write end of our own so the FIFO never reads as ended between writers.
int open_control(const std::string& path, bool& created, int& keep_open, std::string& error);

}  // namespace chatroom
