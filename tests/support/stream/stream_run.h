// A whole run on the test machine fed a received byte stream in given reads, and what it
// left: every byte written to the terminal and to the line, the grid, the day's log, the
// backscroll and CHAT.MES.
#pragma once
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/machine.h"

namespace chat3::test {

struct StreamOptions {
  bool sjis_output = false;  // the screen's encoding
  bool synchronized_output = false;
  bool ambiguous_wide = false;
  bool mouse = false;
  uint16_t time_mode = 0;  // 0: no clock, no minute marks in the log
  int64_t read_gap_ms = 10;  // between two reads: each read is taken before the next comes
  std::string keys_before;   // typed before the first read comes ("\x17u": five windows)
  std::string keys;          // typed once every read is in (before the end)
  std::string messages_file;  // CHAT.MES at the start; empty: none
  TerminalSize size{25, 80};  // the terminal's size at the start
  // The terminal takes another size at machine time at_ms (the first read comes at 1000,
  // the keys read_gap_ms after the last read); each resize is signalled.
  struct Resize {
    int64_t at_ms;
    TerminalSize size;
  };
  std::vector<Resize> resizes;
};

struct StreamResult {
  int exit_code = -1;
  std::string terminal;  // every byte the program wrote to the terminal
  std::string line;      // every byte it sent on the line
  Grid grid{};           // the screen when the run ended
  std::string log;       // the day's log file
  std::string messages;  // CHAT.MES, empty when none was written
  std::vector<std::string> backscroll;  // the stored lines, oldest first
  int rows = 0;                         // the grid's rows in use at the end
};

// The run starts online on a fresh program directory with the usual settings and the log
// on, takes the reads one after another, and is hung up once they are all handled: a
// hang-up leaves the screen as it was.
StreamResult run_stream(const std::vector<std::string>& reads, const StreamOptions& options = {});

}  // namespace chat3::test
