// Clock, timer, memory, commands, the input method, the bell and standard output.
#include "platform/system.h"

#include <algorithm>

#include "base/sjis_literal.h"
#include "platform/platform.h"

namespace chat3 {

namespace {

constexpr const char* NO_COMSPEC = "環境変数\"COMSPEC\"が有りません。"_sjis;

// With 100000 bytes free and 65520 in use, 34480 remain. When the count exceeds the machine's
// figure the answer is 0, since an unsigned subtraction would wrap to a huge number.
size_t memory_available(Platform& p) {
  const size_t free = p.machine->memory_free();
  return free > p.memory.in_use ? free - p.memory.in_use : 0;
}

// The FEP operations run what the user configured, in the background.
void run_configured(Platform& p, const char* variable) {
  const std::string command = environment_variable(p, variable);
  if (!command.empty()) p.machine->run_detached(command);
}

}  // namespace

int64_t now_ms(Platform& p) { return p.machine->monotonic_ms(); }

LocalTime get_date_time(Platform& p) { return p.machine->local_time(); }

void get_date(Platform& p, int& year, int& month, int& day, int& weekday) {
  const LocalTime t = get_date_time(p);
  year = t.year;
  month = t.month;
  day = t.day;
  weekday = t.weekday;
}

void get_time(Platform& p, int& hour, int& minute, int& second) {
  const LocalTime t = get_date_time(p);
  hour = t.hour;
  minute = t.minute;
  second = t.second;
}

// Hands out a reference to the cached time, so a caller that needs the value past a later call has
// to copy it.
const LocalTime& current_second(Platform& p) {
  Clock& c = p.clock;
  const int64_t now = now_ms(p);
  if (c.second_ends_ms < 0 || now >= c.second_ends_ms) {
    c.second = p.machine->local_time();
    // The end is counted from the milliseconds already gone: read at 5000 with 300 ms gone, the
    // second ends at 5700. The clamp keeps the end 1 to 1000 ms ahead whatever the machine
    // reports.
    c.second_ends_ms = now + 1000 - std::clamp(c.second.millisecond, 0, 999);
  }
  return c.second;
}

int64_t next_second_ms(Platform& p) {
  // Refreshes the cache first, as the stored end may be unset or already past.
  current_second(p);
  return p.clock.second_ends_ms;
}

void wake_for_clock(Platform& p, int64_t ms) { p.clock.wake_ms = ms; }

// Half a tick is 27 in whole numbers, so a remainder of 27 rounds down and 28 rounds up: 82 ms
// gives 1 tick, 83 ms gives 2. What rounds to nothing still gets one tick.
int timer_ticks(int ms) {
  if (ms <= 0) return 1;
  int ticks = ms / TICK_MS;
  if (ms % TICK_MS > TICK_MS / 2) ++ticks;
  return ticks == 0 ? 1 : ticks;
}

void start_timer(Platform& p, int ms) {
  p.clock.timer_deadline = now_ms(p) + static_cast<int64_t>(timer_ticks(ms)) * TICK_MS;
}

bool timer_expired(Platform& p) { return p.clock.timer_deadline >= 0 && now_ms(p) >= p.clock.timer_deadline; }

bool allocate_block(Platform& p, size_t bytes, std::vector<uint8_t>& block) {
  // Tested before the old block is let go, so a refused request leaves `block` and its contents as
  // they were. The old block still counts as in use here.
  if (bytes == 0 || bytes > MAX_BLOCK || bytes > memory_available(p)) return false;
  release_block(p, block);
  block.assign(bytes, 0);
  p.memory.in_use += bytes;
  return true;
}

size_t allocate_largest(Platform& p, size_t min_bytes, std::vector<uint8_t>& block) {
  const size_t available = memory_available(p);
  // With 30000 bytes available the block gets all of them, with 200000 it stops at 65520.
  const size_t bytes = available >= MAX_BLOCK ? MAX_BLOCK : available;
  if (bytes == 0 || bytes < min_bytes) return 0;
  release_block(p, block);
  block.assign(bytes, 0);
  p.memory.in_use += bytes;
  return bytes;
}

void release_block(Platform& p, std::vector<uint8_t>& block) {
  // Gives back the block's current size, so resizing a block after its allocation throws the count
  // off; the min keeps the count from wrapping below 0.
  p.memory.in_use -= std::min(p.memory.in_use, block.size());
  block.clear();
  block.shrink_to_fit();
}

// True tells that an interpreter was found and handed the command, not how the command ended.
bool run_command(Platform& p, std::string_view text) {
  std::string interpreter;
  // A variable naming a program that does not exist is passed over like an unset one.
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const std::string value = environment_variable(p, name);
    if (!value.empty() && p.machine->program_exists(value)) {
      interpreter = value;
      break;
    }
  }
  if (interpreter.empty() && p.machine->program_exists("/bin/sh")) interpreter = "/bin/sh";
  if (interpreter.empty()) {
    set_error(p, NO_COMSPEC);
    return false;
  }
  // The command starts where the file chooser left the current drive and directory, as the
  // program itself never changes its host working directory.
  std::string directory;
  const char drive = current_drive(p);
  const std::string dos = std::string(1, drive) + ":" + current_directory(p, drive).str();
  if (!host_path_of(p, dos, directory)) directory.clear();
  clear_error(p);
  if (p.keyboard.terminal) p.machine->terminal_suspend();
  // The shell reads the command as the terminal's user types it: in the terminal's encoding.
  p.machine->run_command(interpreter, p.display.options.sjis_output ? std::string(text) : sjis_to_utf8(text),
                         directory);
  if (p.keyboard.terminal) {
    p.machine->terminal_resume();
    show_plain_console(p);
  }
  return true;
}

void fep_on(Platform& p) { run_configured(p, "FEPON"); }
void fep_off(Platform& p) { run_configured(p, "FEPOFF"); }
void fep_save(Platform& p) { run_configured(p, "FEPSAVE"); }
void fep_load(Platform& p) { run_configured(p, "FEPLOAD"); }

void bell(Platform& p) {
  if (p.machine == nullptr) return;
  if (!p.keyboard.terminal) return p.machine->write_stdout("\a");
  send_to_terminal(p, "\a");
}

void show_plain_console(Platform& p) {
  if (!p.keyboard.terminal) return;
  // Suspend and resume run just on the way in; while the flag is set, further output follows on
  // the same console.
  if (!p.keyboard.plain_console) {
    p.machine->terminal_suspend();
    p.machine->terminal_resume();
  }
  p.keyboard.plain_console = true;
  // The screen is repainted whole when it comes back: the rest of a frame cut off by the
  // switch would only be noise.
  p.display.unsent.clear();
  p.display.term.valid = false;
}

void write_stdout(Platform& p, std::string_view sjis_text) {
  if (p.machine == nullptr) return;
  // Has to come before the text, which would otherwise land on the chat screen.
  show_plain_console(p);
  if (p.display.options.sjis_output) return p.machine->write_stdout(sjis_text);
  p.machine->write_stdout(sjis_to_utf8(sjis_text));
}

void write_stderr(Platform& p, std::string_view sjis_text) {
  if (p.machine == nullptr) return;
  if (p.display.options.sjis_output) return p.machine->write_stderr(sjis_text);
  p.machine->write_stderr(sjis_to_utf8(sjis_text));
}

std::string environment_variable(Platform& p, const char* name) {
  std::string value;
  if (p.machine == nullptr || !p.machine->getenv(name, value)) return {};
  return value;
}

}  // namespace chat3
