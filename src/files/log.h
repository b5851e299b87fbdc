// The day's log file: naming, appending, time records, the backlog copy and the elapsed time.
#pragma once
#include <string_view>

#include "base/text.h"

namespace chat3 {

struct RunState;

constexpr int LOG_TAIL_SCAN = 512;  // bytes at the end of an existing log looked at for padding

// "CB." + "1".."9", "A".."C" for the month + two day digits.
Text<12> log_name_for(int month, int day);
// "hh:mm:ss".
Text<8> time_text(long seconds_since_midnight);

// Opens today's log (when log_mode is not 0), appending to an existing file of the day.
void open_log(RunState& rs, bool offer_backlog);
void close_log(RunState& rs);
// A record line: written at once; a failure stops the log ("記録を中止します").
void write_log_line(RunState& rs, std::string_view text);
// A received piece, through the buffer.
void log_piece(RunState& rs, std::string_view text);
// After the pieces of a line that was cut: how many of its bytes were not kept.
void log_cut(RunState& rs, int dropped_bytes);
// "記録を中止します", the file closed, logging off.
void stop_log(RunState& rs);
// Each pass of a key-wait loop: the five-minute records and the elapsed time on row 1.
void time_tick(RunState& rs);
// Before the program waits: what the buffer holds goes to the file, so that nothing shown a
// moment ago is lost when the process is killed.
void flush_log_if_idle(RunState& rs);

}  // namespace chat3
