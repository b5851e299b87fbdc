// Clock, timer, memory, commands, the input method and the bell.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace chat3 {

struct Platform;

constexpr int64_t WAKE_EACH_SECOND = -2;

struct Clock {
  int64_t timer_deadline = -1;  // monotonic ms, -1 none
  // The local time, read from the machine once per second of the wall clock.
  LocalTime second;
  int64_t second_ends_ms = -1;  // monotonic ms when `second` is over; -1 never read
  // The idle wait ends by then (monotonic ms): something shown or logged needs the clock.
  // Until the program says what it needs, the wait ends on every second.
  int64_t wake_ms = WAKE_EACH_SECOND;
};
constexpr int TICK_MS = 55;

int64_t now_ms(Platform& p);  // monotonic
LocalTime get_date_time(Platform& p);
void get_date(Platform& p, int& year, int& month, int& day, int& weekday);
void get_time(Platform& p, int& hour, int& minute, int& second);
// The local time to the second, the machine asked only once the second is over; and the
// monotonic time the next second begins.
const LocalTime& current_second(Platform& p);
int64_t next_second_ms(Platform& p);
// The idle wait ends by `ms` (monotonic; < 0: nothing on the clock needs it).
void wake_for_clock(Platform& p, int64_t ms);
int timer_ticks(int ms);  // the 55 ms rounding rule
void start_timer(Platform& p, int ms);
bool timer_expired(Platform& p);

struct Memory {
  size_t in_use = 0;
};
constexpr size_t MAX_BLOCK = 65520;
bool allocate_block(Platform& p, size_t bytes, std::vector<uint8_t>& block);
size_t allocate_largest(Platform& p, size_t min_bytes, std::vector<uint8_t>& block);  // 0: none
void release_block(Platform& p, std::vector<uint8_t>& block);

// COMSPEC, else SHELL, else /bin/sh, as `interpreter -c text` (empty text: interactive), with
// the terminal in its normal mode meanwhile; afterwards the plain console shows what the command
// left until the next key. False: no interpreter (pending error).
bool run_command(Platform& p, std::string_view text);
void fep_on(Platform& p);
void fep_off(Platform& p);
void fep_save(Platform& p);
void fep_load(Platform& p);

void bell(Platform& p);
// Standard output. While the screen is up, the terminal first goes back to its own screen
// (the plain console, as a command sees it) and stays there until the next key is read.
void write_stdout(Platform& p, std::string_view sjis_text);
void show_plain_console(Platform& p);
// Standard error, in the terminal's charset; meant for after the screen has been given back.
void write_stderr(Platform& p, std::string_view sjis_text);
std::string environment_variable(Platform& p, const char* name);  // empty when unset

}  // namespace chat3
