#include "support/fake_machine.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/host_files.h"
#include "platform/keyboard.h"

namespace chat3 {

std::string xterm_key_bytes(int key, uint8_t mods) {
  if (key >= PF1 + 10 && key < PF1 + 20) {
    key -= 10;
    mods |= MOD_SHIFT;
  }
  const int param = 1 + ((mods & MOD_SHIFT) ? 1 : 0) + ((mods & MOD_ALT) ? 2 : 0) + ((mods & MOD_CTRL) ? 4 : 0);
  const std::string m = param > 1 ? std::to_string(param) : "";
  // F1-F4, the arrows, Home and End end in a letter; the others are numbered and end in '~'.
  static constexpr char LETTER_KEYS[][2] = {{PF1, 'P'}, {PF1 + 1, 'Q'}, {PF1 + 2, 'R'}, {PF1 + 3, 'S'},
                                            {CSUP, 'A'}, {CSDOW, 'B'}, {CSRIG, 'C'}, {CSLEF, 'D'},
                                            {HOME, 'H'}, {END, 'F'}};
  for (const auto& k : LETTER_KEYS) {
    if (k[0] != key) continue;
    if (!m.empty()) return "\x1b[1;" + m + k[1];
    return std::string(key < PF1 + 4 ? "\x1bO" : "\x1b[") + k[1];
  }
  static constexpr int NUMBERED_KEYS[][2] = {{PF1 + 4, 15}, {PF1 + 5, 17}, {PF1 + 6, 18}, {PF1 + 7, 19},
                                             {PF1 + 8, 20}, {PF1 + 9, 21}, {PGUP, 5},     {PGDOW, 6},
                                             {INS, 2},      {DEL, 3}};
  for (const auto& k : NUMBERED_KEYS)
    if (k[0] == key) return "\x1b[" + std::to_string(k[1]) + (m.empty() ? "" : ";" + m) + "~";
  return {};
}

LocalTime FakeMachine::local_time() {
  ++local_time_reads;
  std::tm tm{};
  tm.tm_year = start_time.year - 1900;
  tm.tm_mon = start_time.month - 1;
  tm.tm_mday = start_time.day;
  tm.tm_hour = start_time.hour;
  tm.tm_min = start_time.minute;
  tm.tm_sec = start_time.second;
  const time_t t = timegm(&tm) + now / 1000;
  std::tm out{};
  gmtime_r(&t, &out);
  return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_wday + 1, out.tm_hour, out.tm_min, out.tm_sec,
          static_cast<int>(now % 1000)};
}

void FakeMachine::wait(WaitSet& set) {
  ++waits;
  if (on_wait) on_wait();
  if (record_wait_deadlines) wait_deadlines.push_back(set.deadline_ms);
  // What is ready now, as poll would find it: a terminal or a line that is gone reads as
  // readable, its read tells.
  auto found = [&] {
    const bool line_writable = connecting ? connect_done() : line_write_room > 0;
    set.terminal_in_ready = set.terminal_in && (key_ready() || !has_terminal);
    set.terminal_out_ready = set.terminal_out && terminal_write_room > 0;
    set.line_in_ready = set.line_in && (line_ready() || line_gone());
    set.line_out_ready = set.line_out && line_writable;
    set.signalled = !signals.empty() && signals.front().first <= now;
    if (set.terminal_in) terminal_reported = set.terminal_in_ready;
    if (set.line_in) line_reported = set.line_in_ready;
    return set.terminal_in_ready || set.terminal_out_ready || set.line_in_ready || set.line_out_ready ||
           set.signalled;
  };
  if (found()) return;
  int64_t next = set.deadline_ms;
  auto earlier = [&](int64_t t) { if (t >= 0 && (next < 0 || t < next)) next = t; };
  if (set.terminal_in && !keys.empty()) earlier(keys.front().at_ms);
  if (set.line_in && !line_input.empty()) earlier(line_input.front().at_ms);
  if (!signals.empty()) earlier(signals.front().first);
  if (set.line_out && connecting) earlier(connect_done_at_ms);
  if (set.line_in && line_dies_at_ms >= 0) earlier(line_dies_at_ms);
  if (next < 0) throw WaitsForever();
  // The platform may wake every second (the clock), so a program waiting for
  // something that was never scripted would otherwise run on for ever.
  const bool scripted = !keys.empty() || !line_input.empty() || !signals.empty();
  if (scripted) idle_since = -1;
  else if (idle_since < 0) idle_since = now;
  if (!scripted && next - idle_since > idle_limit_ms) throw WaitsForever();
  now = std::max(now, next);
  found();
}

unsigned FakeMachine::take_signals() {
  unsigned got = 0;
  while (!signals.empty() && signals.front().first <= now) {
    got |= signals.front().second;
    signals.pop_front();
  }
  return got;
}

static int take_from(std::deque<FakeMachine::Timed>& q, int64_t now, uint8_t* buf, int cap) {
  int n = 0;
  while (n < cap && !q.empty() && q.front().at_ms <= now) {
    auto& front = q.front().bytes;
    const int k = std::min<int>(cap - n, static_cast<int>(front.size()));
    std::memcpy(buf + n, front.data(), k);
    n += k;
    front.erase(0, k);
    if (front.empty()) q.pop_front();
  }
  return n;
}

int FakeMachine::read_terminal(uint8_t* buf, int cap) {
  ++terminal_reads;
  if (!terminal_reported) ++unreported_reads;
  if (!has_terminal) return -1;
  const int n = take_from(keys, now, buf, cap);
  if (n < cap) terminal_reported = false;
  if (n > 0 && on_key_bytes) on_key_bytes();
  return n;
}

int FakeMachine::write_terminal(const uint8_t* buf, int n) {
  const int k = std::min(n, terminal_write_room);
  terminal_write_room -= k;
  terminal_output.append(reinterpret_cast<const char*>(buf), k);
  if (k > 0) terminal_write_times.push_back(now);
  return k;
}

int FakeMachine::line_read(uint8_t* buf, int cap) {
  ++line_reads;
  if (!line_reported) ++unreported_reads;
  if (line_gone()) return -1;
  const int n = take_from(line_input, now, buf, cap);
  if (n < cap) line_reported = false;
  if (n > 0) now += line_read_ms;
  return n;
}

int FakeMachine::line_write(const uint8_t* buf, int n) {
  if (line_gone()) return -1;
  const int k = std::min(n, line_write_room);
  line_write_room -= k;
  line_output.append(reinterpret_cast<const char*>(buf), k);
  return k;
}

bool FakeMachine::getenv(const char* name, std::string& value) {
  auto it = env.find(name);
  if (it == env.end()) return false;
  value = it->second;
  return true;
}

int FakeMachine::fault(FileOp op, const std::string& path, const std::string& other_path) {
  for (auto& f : faults) {
    if (f.op != op) continue;
    if (path.find(f.path_part) == std::string::npos &&
        (other_path.empty() || other_path.find(f.path_part) == std::string::npos))
      continue;
    if (f.after > 0) { --f.after; continue; }
    return f.error;
  }
  return 0;
}

int FakeMachine::handle_fault(FileOp op, int handle) {
  const auto it = open_paths_.find(handle);
  return it == open_paths_.end() ? 0 : fault(op, it->second);
}

int FakeMachine::file_open(const std::string& path, unsigned flags) {
  const FileOp op = (flags & (FILE_TRUNCATE | FILE_EXCLUSIVE)) ? FileOp::create
                    : (flags & FILE_WRITE)                     ? FileOp::open_write
                                                               : FileOp::open_read;
  if (const int e = fault(op, path)) return -e;
  const int h = host_files::file_open(path, flags);
  if (h >= 0) {
    open_paths_[h] = path;
    if (flags & FILE_WRITE) ++write_opens[path];
  }
  return h;
}

int FakeMachine::file_read(int handle, void* buf, int n) {
  if (const int e = handle_fault(FileOp::read, handle)) return -e;
  const int k = host_files::file_read(handle, buf, n);
  if (k > 0) file_bytes_read += k;
  return k;
}

int FakeMachine::file_write(int handle, const void* buf, int n) {
  if (const int e = handle_fault(FileOp::write, handle)) return -e;
  return host_files::file_write(handle, buf, n);
}

int FakeMachine::file_close(int handle) {
  const int e = handle_fault(FileOp::close, handle);
  open_paths_.erase(handle);
  const int rc = host_files::file_close(handle);  // a failed close still lets the handle go
  return e ? -e : rc;
}

int64_t FakeMachine::file_seek(int handle, int64_t offset, SeekFrom from) {
  if (const int e = handle_fault(FileOp::seek, handle)) return -e;
  return host_files::file_seek(handle, offset, from);
}

int FakeMachine::file_truncate(int handle, int64_t length) {
  if (const int e = handle_fault(FileOp::truncate, handle)) return -e;
  return host_files::file_truncate(handle, length);
}

int FakeMachine::file_sync(int handle) {
  if (const int e = handle_fault(FileOp::sync, handle)) return -e;
  return host_files::file_sync(handle);
}

int FakeMachine::file_set_permissions(int handle, unsigned permissions) {
  if (const int e = handle_fault(FileOp::permissions, handle)) return -e;
  return host_files::file_set_permissions(handle, permissions);
}

int FakeMachine::file_status(int handle, FileInfo& info) {
  if (const int e = handle_fault(FileOp::status, handle)) return -e;
  return host_files::file_status(handle, info);
}

int FakeMachine::path_status(const std::string& path, FileInfo& info) {
  if (const int e = fault(FileOp::status, path)) return -e;
  return host_files::path_status(path, info);
}

int FakeMachine::link_status(const std::string& path, FileInfo& info) {
  if (const int e = fault(FileOp::status, path)) return -e;
  return host_files::link_status(path, info);
}

int FakeMachine::path_access(const std::string& path, unsigned access) {
  if (const int e = fault(FileOp::access, path)) return -e;
  return host_files::path_access(path, access);
}

int FakeMachine::real_path(const std::string& path, std::string& real) {
  if (const int e = fault(FileOp::real_path, path)) return -e;
  return host_files::real_path(path, real);
}

int FakeMachine::remove_file(const std::string& path) {
  if (const int e = fault(FileOp::remove, path)) return -e;
  return host_files::remove_file(path);
}

int FakeMachine::rename_path(const std::string& from, const std::string& to) {
  if (const int e = fault(FileOp::rename, from, to)) return -e;
  return host_files::rename_path(from, to);
}

int FakeMachine::list_directory(const std::string& path, std::vector<std::string>& names) {
  ++directory_lists;
  if (const int e = fault(FileOp::list, path)) return -e;
  return host_files::list_directory(path, names);
}

int FakeMachine::make_directory(const std::string& path, unsigned permissions) {
  if (const int e = fault(FileOp::make_dir, path)) return -e;
  return host_files::make_directory(path, permissions);
}

}  // namespace chat3
