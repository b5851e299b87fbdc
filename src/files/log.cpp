#include "files/log.h"

#include <algorithm>
#include <string>

#include "base/sjis_literal.h"
#include "disk/paths.h"
#include "screen/backscroll.h"
#include "screen/popups.h"
#include "screen/serving.h"

namespace chat3 {
namespace {

constexpr std::string_view CANNOT_CREATE = "記録ファイルが作れません"_sjis;
constexpr std::string_view STOPPED = "記録を中止します"_sjis;
constexpr std::string_view BACKLOG_QUESTION = "バックログを記録しますか(CR=yes,他=no)"_sjis;
constexpr std::string_view CRLF = "\r\n";
constexpr long RECORD_EVERY_S = 300;  // a time record every five minutes of the day

// The log's drive is checked where the log goes: the current directory may be read-only.
bool log_writable(DiskState& d, Screen& s) { return drive_writable_at(d, s.platform, s.env.log_dir.view()); }

// The buffer to the file. The buffer is emptied first: a write that unwinds (disk error)
// must not be retried at every later flush.
bool flush_buffer(LogState& log, Platform& p) {
  if (log.buffered == 0 || log.handle < 0) return true;
  const std::string_view bytes(log.buffer.data(), static_cast<size_t>(log.buffered));
  const std::string pending(bytes);
  log.buffered = 0;
  return write_text(p, log.handle, pending) && !error_pending(p);
}

// One text line (the text and CR LF) into the buffer; false when a flush failed.
bool buffer_line(LogState& log, Platform& p, std::string_view text) {
  const size_t need = text.size() + CRLF.size();
  if (static_cast<size_t>(log.buffered) + need > log.buffer.size() && !flush_buffer(log, p)) return false;
  if (need > log.buffer.size()) {  // cannot happen for screen pieces; written straight through
    return write_text(p, log.handle, std::string(text) + std::string(CRLF)) && !error_pending(p);
  }
  std::copy(text.begin(), text.end(), log.buffer.begin() + log.buffered);
  std::copy(CRLF.begin(), CRLF.end(), log.buffer.begin() + log.buffered + static_cast<long>(text.size()));
  log.buffered += static_cast<int>(need);
  return true;
}

// Positions an existing log after its last byte that is not NUL, CR or 0x1A, looking at
// the last 512 bytes only; what follows is cut off.
bool position_for_append(Platform& p, int h) {
  const int64_t size = file_size(p, h);
  if (size < 0) return false;
  const int64_t from = std::max<int64_t>(0, size - LOG_TAIL_SCAN);
  std::array<uint8_t, LOG_TAIL_SCAN> tail{};
  if (!seek_file(p, h, from)) return false;
  const int n = read_bytes(p, h, tail.data(), static_cast<int>(size - from));
  if (n < 0) return false;
  int keep = n;
  while (keep > 0 && (tail[keep - 1] == 0x00 || tail[keep - 1] == 0x0D || tail[keep - 1] == 0x1A)) --keep;
  const int64_t at = from + keep;
  if (!seek_file(p, h, at)) return false;
  return at == size || truncate_file(p, h);
}

void offer_backlog(LogState& log, Screen& s) {
  if (!has_stored_lines(s)) return;
  open_status_box(s, BACKLOG_QUESTION);
  const KeyCode key = wait_for_key(s);
  close_status_box(s);
  if (key != 13) return;
  if (!buffer_line(log, s.platform, "+--back log-->")) {
    stop_log(log, s);
    return;
  }
  BackscrollText line;
  while (next_stored_line(s, line)) {
    if (!buffer_line(log, s.platform, line.view())) {
      stop_log(log, s);
      return;
    }
  }
  if (!flush_buffer(log, s.platform)) stop_log(log, s);
}

Text<16> record(std::string_view front, long seconds, std::string_view back) {
  Text<16> r;
  r.append(front);
  r.append(time_text(seconds).view());
  r.append(back);
  return r;
}

}  // namespace

Text<12> log_name_for(int month, int day) {
  static constexpr char MONTHS[] = "123456789ABC";
  Text<12> name("CB.");
  name.append_char(static_cast<KeyCode>(month >= 1 && month <= 12 ? MONTHS[month - 1] : '0'));
  name.append_char(static_cast<KeyCode>('0' + day / 10 % 10));
  name.append_char(static_cast<KeyCode>('0' + day % 10));
  return name;
}

Text<8> time_text(long t) {
  const long h = t / 3600 % 100, m = t / 60 % 60, s = t % 60;
  const char text[8] = {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':',
                        static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), ':',
                        static_cast<char>('0' + s / 10), static_cast<char>('0' + s % 10)};
  return Text<8>(std::string_view(text, 8));
}

void open_log(LogState& log, DiskState& d, Screen& s, bool offer) {
  Platform& p = s.platform;
  log.log_open = false;
  if (s.env.log_mode == 0) return;
  int year = 0, month = 0, day = 0, weekday = 0;
  get_date(p, year, month, day, weekday);
  log.log_name = log_name_for(month, day);
  if (!log_writable(d, s)) {
    clear_error(p);
    message_box(s, CANNOT_CREATE);
    return;
  }
  if (log.handle >= 0) {
    flush_buffer(log, p);
    close_file(p, log.handle);
    log.handle = -1;
  }
  log.buffered = 0;
  clear_error(p);
  std::string path(s.env.log_dir.view());
  path += log.log_name.view();
  // Appending: another run logging into the same file writes after us, never over us; a
  // link under the day's name is refused.
  log.handle = open_for_appending(p, path);
  if (log.handle >= 0 && !position_for_append(p, log.handle) && !error_pending(p)) set_error(p, CANNOT_CREATE);
  if (log.handle < 0 || error_pending(p)) {
    if (log.handle >= 0) close_file(p, log.handle);
    log.handle = -1;
    clear_error(p);
    message_box(s, CANNOT_CREATE);
    return;
  }
  log.log_open = true;
  if (offer) offer_backlog(log, s);
  if (!log.log_open) return;
  log.log_start = seconds_now(s);
  if (s.env.time_mode & 1) write_log_line(log, d, s, record("+--", log.log_start, "-->").view());
}

void close_log(LogState& log, DiskState& d, Screen& s) {
  Platform& p = s.platform;
  if (!log.log_open) return;
  if (!log_writable(d, s)) {
    report_pending_error(s);
    return;
  }
  if (s.env.time_mode & 1) write_log_line(log, d, s, record("<--", seconds_now(s), "--+").view());
  if (!log.log_open) return;  // the closing record failed and stopped the log
  flush_buffer(log, p);
  close_file(p, log.handle);
  clear_error(p);
  log.handle = -1;
  log.log_open = false;
}

void write_log_line(LogState& log, DiskState& d, Screen& s, std::string_view text) {
  if (!log.log_open) return;
  if (!log_writable(d, s)) {
    stop_log(log, s);
    return;
  }
  if (!buffer_line(log, s.platform, text) || !flush_buffer(log, s.platform)) stop_log(log, s);
}

void log_piece(LogState& log, Screen& s, std::string_view text) {
  if (!log.log_open) return;
  if (!buffer_line(log, s.platform, text)) stop_log(log, s);
}

void log_cut(LogState& log, Screen& s, int dropped_bytes) {
  log_piece(log, s, "+--cut: " + std::to_string(dropped_bytes) + " bytes not kept-->");
}

void stop_log(LogState& log, Screen& s) {
  Platform& p = s.platform;
  clear_error(p);
  message_box(s, STOPPED);
  log.buffered = 0;  // what the failing disk did not take is lost
  if (log.handle >= 0) close_file(p, log.handle);
  clear_error(p);
  log.handle = -1;
  log.log_open = false;
}

void time_tick(LogState& log, DiskState& d, Screen& s) {
  Platform& p = s.platform;
  const int mode = s.env.time_mode;
  if (mode == 0) {
    wake_for_clock(p, -1);  // nothing to wake for: the idle program sleeps
    return;
  }
  const bool shows_elapsed = (mode & 2) && s.state.view_mode == ViewMode::none;
  const LocalTime& t = current_second(p);
  const long now = t.hour * 3600L + t.minute * 60L + t.second;
  // The elapsed time changes every second, the records come every five minutes.
  if (shows_elapsed) wake_for_clock(p, next_second_ms(p));
  else if ((mode & 1) && log.log_open)
    wake_for_clock(p, next_second_ms(p) + (RECORD_EVERY_S - 1 - now % RECORD_EVERY_S) * 1000);
  else wake_for_clock(p, -1);
  if (now == log.last_tick) return;
  log.last_tick = now;
  if ((mode & 1) && now % RECORD_EVERY_S == 0) write_log_line(log, d, s, record("<--", now, "-->").view());
  if (shows_elapsed) {
    const auto [row, col] = cursor(p);
    const uint8_t attr = current_attribute(p);
    set_normal(p);
    at(p, 1, 67);
    blank_columns(p, 6);
    at(p, 1, 67);
    put_text(p, time_text(seconds_between(log.log_start, now)).view());
    set_attribute(p, attr);
    at(p, row, col);
  }
}

void flush_log_if_idle(LogState& log, Screen& s) {
  if (!log.log_open || log.buffered == 0) return;
  if (!flush_buffer(log, s.platform)) stop_log(log, s);
}

}  // namespace chat3
