// The never-returning paths, caught at one place in the program.
#pragma once
#include <string>
#include <string_view>

namespace chat3 {

// Ends the run with exit code 1 after the terminal is restored; nothing is saved.
struct FatalError {
  std::string text;    // Shift-JIS
  std::string advice = {};  // Shift-JIS, for standard error after the text; may be empty
};

// SIGTERM or SIGHUP: the run ends through the normal exit sequence.
struct TerminateRequest {
  bool hangup = false;  // the terminal may already be gone
};

// A disk error struck an ordinary operation: unwind to the main loop.
struct DiskErrorRestart {};

// A fault of the program itself: the text on standard output, a beep, exit code 1, nothing
// saved. Caught where the run is started.
[[noreturn]] inline void fatal_error(std::string_view text) { throw FatalError{std::string(text)}; }

}  // namespace chat3
