// The day's log file: naming, appending, time records, the backlog copy and the elapsed time.
#pragma once
#include <string_view>

#include "base/text.h"
#include "disk/disk_state.h"
#include "files/files_state.h"
#include "screen/screen.h"

namespace chat3 {

constexpr int LOG_TAIL_SCAN = 512;  // bytes at the end of an existing log looked at for padding

// "CB." + "1".."9", "A".."C" for the month + two day digits.
Text<12> log_name_for(int month, int day);
// "hh:mm:ss".
Text<8> time_text(long seconds_since_midnight);

// Opens today's log (when log_mode is not 0), appending to an existing file of the day.
void open_log(LogState& log, DiskState& d, Screen& screen, bool offer_backlog);
void close_log(LogState& log, DiskState& d, Screen& screen);
// A record line: written at once; a failure stops the log ("記録を中止します").
void write_log_line(LogState& log, DiskState& d, Screen& screen, std::string_view text);
// A received piece, through the buffer.
void log_piece(LogState& log, Screen& screen, std::string_view text);
// After the pieces of a line that was cut: how many of its bytes were not kept.
void log_cut(LogState& log, Screen& screen, int dropped_bytes);
// "記録を中止します", the file closed, logging off.
void stop_log(LogState& log, Screen& screen);
// Each pass of a key-wait loop: the five-minute records and the elapsed time on row 1.
void time_tick(LogState& log, DiskState& d, Screen& screen);
// Before the program waits: what the buffer holds goes to the file, so that nothing shown a
// moment ago is lost when the process is killed.
void flush_log_if_idle(LogState& log, Screen& screen);

}  // namespace chat3
