// What the host machine's signal handlers and exit hooks reach: they run where nothing
// else of the program can be found, so this is the one piece of process-wide state.
#pragma once
#include <signal.h>
#include <termios.h>

namespace chat3 {

struct SafetyNet {
  int signal_pipe[2] = {-1, -1};  // handlers write the signal number, the wait reads it
  volatile sig_atomic_t armed = 0;  // the terminal is changed and must be put back
  int tty = -1;
  struct termios saved {};
  char restore[192] = {};  // bytes that undo what the terminal was told
  int restore_len = 0;
  bool hooks_installed = false;
};

SafetyNet& safety_net();
// Async-signal-safe: writes the restoring bytes and puts the saved termios back, once.
void restore_terminal_now();
// The signals the program handles itself, through the self-pipe.
constexpr int HANDLED_SIGNAL_COUNT = 6;
extern const int HANDLED_SIGNALS[HANDLED_SIGNAL_COUNT];
// The signals the program ignores, so that what they report comes back as an error.
constexpr int IGNORED_SIGNAL_COUNT = 2;
extern const int IGNORED_SIGNALS[IGNORED_SIGNAL_COUNT];
void install_signal_handlers();

// In a new process before exec, async-signal-safe: the signals as a fresh program expects
// them, and nothing open past standard input, output and error (not the line, not the log,
// not a descriptor the program itself was handed).
void default_signals();
void close_the_rest();

}  // namespace chat3
