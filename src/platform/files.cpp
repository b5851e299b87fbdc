// DOS files over the host: handles, text lines, records and the pending error.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/text_scan.h"
#include "platform/charset.h"
#include "platform/files_internal.h"
#include "platform/platform.h"

namespace chat3 {

namespace files_detail {

void dos_date_time(int64_t modified, uint16_t& date, uint16_t& time_word) {
  const time_t mtime = static_cast<time_t>(modified);
  std::tm tm{};
  localtime_r(&mtime, &tm);
  if (tm.tm_year < 80) {
    date = time_word = 0;
    return;
  }
  date = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  time_word = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

}  // namespace files_detail

using namespace files_detail;

namespace {


OpenFile* file_of(Platform& p, int h) {
  if (h < 0 || h >= MAX_OPEN_FILES) return nullptr;
  OpenFile& f = p.files.open[h];
  return f.fd >= 0 ? &f : nullptr;
}

OpenFile* readable(Platform& p, int h) {
  OpenFile* f = file_of(p, h);
  if (!f) {
    set_error(p, TEXT_BAD_HANDLE);
    return nullptr;
  }
  return f;
}

OpenFile* writable(Platform& p, int h) {
  OpenFile* f = readable(p, h);
  if (f && f->mode == OpenMode::read) {
    set_error(p, TEXT_WRONG_MODE);
    return nullptr;
  }
  return f;
}

// A read handle holds one window of its file, read where the reader stands: a file of any
// size costs the window, and a file that grows is read to its new end.
constexpr size_t READ_WINDOW = 65536;

// The window from `from` on; false with the pending error set.
bool fill_window(Platform& p, OpenFile& f, size_t from) {
  Machine& m = machine_of(p);
  f.buffer.resize(READ_WINDOW);
  f.window_start = from;
  size_t got = 0;
  if (m.file_seek(f.fd, static_cast<int64_t>(from), SeekFrom::start) < 0) {
    f.buffer.clear();
    set_error(p, TEXT_READ_FAULT);
    return false;
  }
  while (got < READ_WINDOW) {
    const int n = host_call(p, FileJob::read, f.drive, f.host_path, [&] {
      return m.file_read(f.fd, f.buffer.data() + got, static_cast<int>(READ_WINDOW - got));
    });
    if (n == HOST_IGNORED || n == 0) break;
    if (n < 0) {
      f.buffer.clear();
      return false;
    }
    got += static_cast<size_t>(n);
  }
  f.buffer.resize(got);
  return true;
}

size_t window_end(const OpenFile& f) { return f.window_start + f.buffer.size(); }

// The window holds byte `at`.
bool window_holds(Platform& p, OpenFile& f, size_t at) {
  if (at >= f.window_start && at < window_end(f)) return true;
  return fill_window(p, f, at) && at < window_end(f);
}

// The file's size as the host has it now: a file that grew is read on to its new end; one
// that shrank below what was known is marked, and nothing past its new end is read.
void refresh_size(Platform& p, OpenFile& f) {
  FileInfo st;
  if (machine_of(p).file_status(f.fd, st) != 0 || st.size < 0) return;
  const auto size = static_cast<size_t>(st.size);
  if (size == f.known_size) return;
  if (size < f.known_size) {
    f.shrank = true;
    f.buffer.clear();
    f.window_start = 0;
    f.buffer_pos = std::min(f.buffer_pos, size);
  }
  f.known_size = size;
  f.text_end = size;
  char last = 0;
  if (size > 0 && window_holds(p, f, size - 1)) last = f.buffer[size - 1 - f.window_start];
  if (last == '\x1A') --f.text_end;
}

// Drops an incomplete character at the end of a window, so that its test sees whole ones.
std::string_view whole_characters(std::string_view bytes) {
  size_t cut = bytes.size();
  for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto b = static_cast<uint8_t>(bytes[bytes.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (need > back) cut = bytes.size() - back;
    break;
  }
  return bytes.substr(0, cut);
}

// Opens a read handle on its first window; false with the pending error set. Whether the
// file reads as UTF-8 is decided on that window.
bool load(Platform& p, OpenFile& f) {
  f.buffer.clear();
  f.known_size = f.text_end = f.buffer_pos = 0;
  if (!fill_window(p, f, 0)) return false;
  refresh_size(p, f);
  if (f.window_start != 0 && !fill_window(p, f, 0)) return false;
  const size_t first = std::min(f.buffer.size(), f.text_end);
  std::string_view head(f.buffer.data(), first);
  f.utf8 = looks_like_utf8(first < f.text_end ? whole_characters(head) : head);
  f.shrank = false;
  return true;
}

// The status of an open file; false with the pending error set.
bool status_of(Platform& p, const OpenFile& f, FileInfo& st) {
  const int rc = machine_of(p).file_status(f.fd, st);
  if (rc < 0) set_errno_error(p, -rc, FileJob::read, f.host_path);
  return rc >= 0;
}

void release(Platform& p, OpenFile& f) {
  if (f.fd >= 0) machine_of(p).file_close(f.fd);
  // Swapped, not assigned: assigning an empty record keeps the old buffers' memory.
  OpenFile closed;
  std::swap(f, closed);
}

// One line [start, end) of a read handle as the program gets it: CR dropped, UTF-8 converted.
// A line longer than a window is refused unread.
bool hand_out(Platform& p, OpenFile& f, size_t start, size_t end, LineText& line) {
  if (end - start > READ_WINDOW) {
    set_error(p, TEXT_LONG_LINE);
    return false;
  }
  if (start < f.window_start || end > window_end(f)) {
    if (!fill_window(p, f, start)) return false;
    end = std::min(end, window_end(f));
  }
  if (end > start && f.buffer[end - 1 - f.window_start] == '\r') --end;
  std::string_view raw(f.buffer.data() + (start - f.window_start), end - start);
  std::string converted;
  if (f.utf8) {
    if (start == 0 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    converted = utf8_to_sjis(raw);
    raw = converted;
  }
  if (raw.size() > static_cast<size_t>(MAX_TEXT_LINE)) {
    set_error(p, TEXT_LONG_LINE);
    return false;
  }
  line.assign(raw);
  return true;
}

// The end of the line that starts at `start`: its LF or the end of the text.
size_t line_end_after(Platform& p, OpenFile& f, size_t start) {
  size_t at = start;
  while (at < f.text_end && window_holds(p, f, at)) {
    const size_t stop = std::min(window_end(f), f.text_end);
    const char* base = f.buffer.data() - f.window_start;
    const void* lf = std::memchr(base + at, '\n', stop - at);
    if (lf) return static_cast<size_t>(static_cast<const char*>(lf) - base);
    at = stop;
  }
  return f.text_end;
}

// The start of the line that ends at `end` (its LF, if any, before `end`).
size_t line_start_before(Platform& p, OpenFile& f, size_t end) {
  size_t at = end;
  while (at > 0) {
    if (at <= f.window_start || at > window_end(f)) {
      if (!fill_window(p, f, at > READ_WINDOW ? at - READ_WINDOW : 0)) return at;
      if (at > window_end(f)) return at;  // the file changed under the reader
    }
    const char* base = f.buffer.data() - f.window_start;
    while (at > f.window_start && base[at - 1] != '\n') --at;
    if (at > f.window_start || f.window_start == 0) return at;
  }
  return 0;
}

int open_with(Platform& p, std::string_view path, OpenMode mode, unsigned flags, FileJob job) {
  Machine& m = machine_of(p);
  Resolved r;
  if (!resolve(p, path, r)) {
    set_error(p, TEXT_BAD_DRIVE);
    return -1;
  }
  int h = 0;
  while (h < MAX_OPEN_FILES && p.files.open[h].fd >= 0) ++h;
  if (h == MAX_OPEN_FILES) {
    set_error(p, TEXT_TOO_MANY_FILES);
    return -1;
  }
  // Devices and pipes are no DOS files: opening one could block or never end.
  FileInfo pre;
  if (m.path_status(r.host, pre) == 0 && pre.kind == FileKind::other) {
    set_error(p, TEXT_ACCESS_DENIED);
    return -1;
  }
  const int fd = host_call(p, job, r.drive, r.host, [&] { return m.file_open(r.host, flags); });
  if (fd < 0) return -1;
  FileInfo st;
  if (m.file_status(fd, st) == 0 && st.kind == FileKind::directory) {
    m.file_close(fd);
    set_error(p, TEXT_ACCESS_DENIED);
    return -1;
  }
  OpenFile& f = p.files.open[h];
  f = OpenFile{};
  f.fd = fd;
  f.mode = mode;
  f.drive = r.drive;
  f.host_path = r.host;
  if (mode == OpenMode::read && !load(p, f)) {
    release(p, f);
    return -1;
  }
  if (mode == OpenMode::append) m.file_seek(fd, 0, SeekFrom::end);
  return h;
}

}  // namespace

bool error_pending(const Platform& p) { return p.files.error; }
std::string_view pending_error(const Platform& p) { return p.files.pending_error.view(); }

void clear_error(Platform& p) {
  p.files.error = false;
  p.files.pending_error.clear();
  p.files.system_error = 0;
}

std::string system_error_text(const Platform& p) {
  return p.files.system_error ? std::string(std::strerror(p.files.system_error)) : std::string();
}

void set_error(Platform& p, std::string_view text) {
  // Cut to the capacity on a character boundary.
  size_t n = 0;
  while (n < text.size()) {
    const size_t k = is_lead_byte(static_cast<uint8_t>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + k > decltype(p.files.pending_error)::capacity) break;
    n += k;
  }
  p.files.pending_error.assign(text.substr(0, n));
  p.files.error = true;
  p.files.system_error = 0;
}

int open_file(Platform& p, std::string_view path, OpenMode mode) {
  switch (mode) {
    case OpenMode::read: return open_with(p, path, mode, FILE_READ, FileJob::open_read);
    case OpenMode::write: return open_with(p, path, mode, FILE_WRITE | FILE_CREATE | FILE_TRUNCATE, FileJob::create);
    case OpenMode::append:
      return open_with(p, path, mode, FILE_WRITE | FILE_CREATE | FILE_APPEND | FILE_NO_FOLLOW | FILE_PRIVATE,
                       FileJob::open_write);
    case OpenMode::update: return open_with(p, path, mode, FILE_READ | FILE_WRITE, FileJob::open_write);
  }
  return -1;
}

int create_new_file(Platform& p, std::string_view path) {
  return open_with(p, path, OpenMode::write, FILE_WRITE | FILE_CREATE | FILE_EXCLUSIVE | FILE_NO_FOLLOW | FILE_PRIVATE,
                   FileJob::create);
}

int open_for_appending(Platform& p, std::string_view path) {
  return open_with(p, path, OpenMode::update,
                   FILE_READ | FILE_WRITE | FILE_CREATE | FILE_APPEND | FILE_NO_FOLLOW | FILE_PRIVATE,
                   FileJob::open_write);
}

bool name_taken(Platform& p, std::string_view path) {
  Resolved r;
  FileInfo st;
  return resolve(p, path, r) && machine_of(p).link_status(r.host, st) == 0;
}

bool sync_file(Platform& p, int h) {
  OpenFile* f = writable(p, h);
  if (!f) return false;
  Machine& m = machine_of(p);
  return host_call(p, FileJob::write, f->drive, f->host_path, [&] { return m.file_sync(f->fd); }) != HOST_FAILED;
}

bool copy_permissions(Platform& p, std::string_view like, int h) {
  OpenFile* f = writable(p, h);
  if (!f) return false;
  Resolved r;
  Machine& m = machine_of(p);
  FileInfo st;
  if (!resolve(p, like, r) || m.path_status(r.host, st) != 0 || st.kind != FileKind::regular) return true;
  return host_call(p, FileJob::write, f->drive, f->host_path,
                   [&] { return m.file_set_permissions(f->fd, st.permissions); }) != HOST_FAILED;
}

bool read_line(Platform& p, int h, LineText& line) {
  OpenFile* f = readable(p, h);
  if (!f) return false;
  if (f->mode != OpenMode::read) {
    set_error(p, TEXT_WRONG_MODE);
    return false;
  }
  if (f->buffer_pos >= f->text_end) refresh_size(p, *f);
  if (f->buffer_pos >= f->text_end) {
    f->eof = true;
    return false;
  }
  const size_t start = f->buffer_pos;
  const size_t end = line_end_after(p, *f, start);
  f->buffer_pos = end < f->text_end ? end + 1 : f->text_end;  // a refused line is passed over
  return hand_out(p, *f, start, end, line);
}

bool read_previous_line(Platform& p, int h, LineText& line) {
  OpenFile* f = readable(p, h);
  if (!f) return false;
  if (f->mode != OpenMode::read) {
    set_error(p, TEXT_WRONG_MODE);
    return false;
  }
  size_t end = std::min(f->buffer_pos, f->text_end);
  if (end == 0) return false;
  f->eof = false;
  if (window_holds(p, *f, end - 1) && f->buffer[end - 1 - f->window_start] == '\n') --end;
  const size_t start = line_start_before(p, *f, end);
  f->buffer_pos = start;
  return hand_out(p, *f, start, end, line);
}

bool write_text(Platform& p, int h, std::string_view bytes) {
  OpenFile* f = writable(p, h);
  if (!f) return false;
  while (!bytes.empty()) {
    const int k = host_call(p, FileJob::write, f->drive, f->host_path, [&] {
      return machine_of(p).file_write(f->fd, bytes.data(), static_cast<int>(bytes.size()));
    });
    if (k == HOST_IGNORED) return true;
    if (k < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(k));
  }
  return true;
}

bool write_line(Platform& p, int h, std::string_view text) {
  std::string s(text);
  s += "\r\n";
  return write_text(p, h, s);  // one write: a line is on the disk whole or not at all
}

int read_bytes(Platform& p, int h, void* buf, int n) {
  OpenFile* f = readable(p, h);
  if (!f || n < 0) return -1;
  if (f->mode == OpenMode::read) {
    if (f->buffer_pos >= f->known_size) refresh_size(p, *f);
    int done = 0;
    while (done < n && f->buffer_pos < f->known_size && window_holds(p, *f, f->buffer_pos)) {
      const size_t k = std::min<size_t>(static_cast<size_t>(n - done),
                                        std::min(window_end(*f), f->known_size) - f->buffer_pos);
      std::copy_n(f->buffer.data() + (f->buffer_pos - f->window_start), k, static_cast<char*>(buf) + done);
      f->buffer_pos += k;
      done += static_cast<int>(k);
    }
    return done;
  }
  const int k = host_call(p, FileJob::read, f->drive, f->host_path,
                          [&] { return machine_of(p).file_read(f->fd, buf, n); });
  if (k == HOST_IGNORED) return 0;
  return k < 0 ? -1 : k;
}

bool seek_file(Platform& p, int h, int64_t position) {
  OpenFile* f = readable(p, h);
  if (!f) return false;
  if (position < 0) {
    set_error(p, TEXT_FILE_ERROR);
    return false;
  }
  if (f->mode == OpenMode::read) {
    if (static_cast<uint64_t>(position) > f->known_size) refresh_size(p, *f);
    f->buffer_pos = std::min<size_t>(static_cast<size_t>(position), f->known_size);
    f->eof = false;
    return true;
  }
  const int64_t at = machine_of(p).file_seek(f->fd, position, SeekFrom::start);
  if (at < 0) {
    set_errno_error(p, static_cast<int>(-at), FileJob::read, f->host_path);
    return false;
  }
  return true;
}

int64_t file_size(Platform& p, int h) {
  OpenFile* f = readable(p, h);
  if (!f) return -1;
  if (f->mode == OpenMode::read) {
    refresh_size(p, *f);
    return static_cast<int64_t>(f->known_size);
  }
  FileInfo st;
  return status_of(p, *f, st) ? st.size : -1;
}

bool file_date_time(Platform& p, int h, uint16_t& date, uint16_t& time_word) {
  OpenFile* f = readable(p, h);
  FileInfo st;
  if (!f || !status_of(p, *f, st)) return false;
  dos_date_time(st.modified, date, time_word);
  return true;
}

int64_t file_position(Platform& p, int h) {
  OpenFile* f = readable(p, h);
  if (!f) return -1;
  if (f->mode == OpenMode::read) return static_cast<int64_t>(f->buffer_pos);
  const int64_t at = machine_of(p).file_seek(f->fd, 0, SeekFrom::current);
  return at < 0 ? -1 : at;
}

bool truncate_file(Platform& p, int h) {
  OpenFile* f = writable(p, h);
  if (!f) return false;
  Machine& m = machine_of(p);
  const int rc = host_call(p, FileJob::write, f->drive, f->host_path, [&] {
    const int64_t at = m.file_seek(f->fd, 0, SeekFrom::current);
    return at < 0 ? static_cast<int>(at) : m.file_truncate(f->fd, at);
  });
  if (rc == HOST_IGNORED) return true;
  return rc >= 0;
}

void close_file(Platform& p, int h) {
  OpenFile* f = file_of(p, h);
  if (!f) {
    set_error(p, TEXT_CLOSE_UNOPENED);
    return;
  }
  const bool wrote = f->mode != OpenMode::read;
  const int rc = machine_of(p).file_close(f->fd);
  const std::string host = f->host_path;
  f->fd = -1;
  release(p, *f);
  // Some file systems report a failed write only when the file is closed.
  if (rc < 0 && wrote && rc != -EINTR) set_errno_error(p, -rc, FileJob::write, host);
}

void close_all_files(Platform& p) {
  for (int h = 0; h < MAX_OPEN_FILES; ++h)
    if (file_of(p, h)) close_file(p, h);
}

FindStep find_line_with(Platform& p, int h, std::string_view text, size_t max_bytes) {
  OpenFile* f = readable(p, h);
  if (!f || f->mode != OpenMode::read) return FindStep::none;
  if (f->buffer_pos >= f->text_end) refresh_size(p, *f);
  const size_t from = f->buffer_pos;
  if (from >= f->text_end) return FindStep::none;
  if (text.empty()) return FindStep::found;
  // The bytes are searched as the file holds them; each candidate is then checked on its
  // line as handed out, which also rules out a match that starts inside a character.
  const std::string needle = f->utf8 ? sjis_to_utf8(text) : std::string(text);
  const size_t limit = std::min(f->text_end, from + std::max(max_bytes, READ_WINDOW));
  size_t at = from;
  while (at < limit && window_holds(p, *f, at)) {
    const size_t stop = std::min(window_end(*f), f->text_end);
    const char* base = f->buffer.data() - f->window_start;
    const void* hit = memmem(base + at, stop - at, needle.data(), needle.size());
    if (!hit) {
      if (stop >= f->text_end) {
        at = f->text_end;
        break;
      }
      // A match may straddle the window's end: the next window starts before it.
      const size_t next = stop - std::min(stop - at, needle.size() - 1);
      if (!fill_window(p, *f, next)) break;
      at = next;
      continue;
    }
    const size_t start = line_start_before(p, *f, static_cast<size_t>(static_cast<const char*>(hit) - base));
    const size_t end = line_end_after(p, *f, start);
    LineText line;
    const bool taken = hand_out(p, *f, start, end, line);
    if (taken && contains_text(line.view(), text)) {
      f->buffer_pos = start;
      return FindStep::found;
    }
    if (!taken) clear_error(p);  // a line too long to hand out is never a match
    at = end + 1;
  }
  if (at >= f->text_end) {
    f->buffer_pos = f->text_end;
    return FindStep::none;
  }
  // On from the start of the line the search stopped in; past a first line longer than a
  // window, which is never a match.
  size_t resume = line_start_before(p, *f, at);
  if (resume <= from) resume = line_end_after(p, *f, from) + 1;
  f->buffer_pos = std::min(resume, f->text_end);
  return FindStep::more;
}

bool file_replaced(Platform& p, int h) {
  OpenFile* f = file_of(p, h);
  if (!f) return false;
  Machine& m = machine_of(p);
  FileInfo held, named, after;
  if (m.file_status(f->fd, held) != 0 || m.path_status(f->host_path, named) != 0) return false;
  auto same = [&](const FileInfo& a) { return a.size == named.size && a.modified == named.modified; };
  // Looked at again: a file that grew between the two looks is the same file.
  return !same(held) && (m.file_status(f->fd, after) != 0 || !same(after));
}

bool at_read_end(Platform& p, int h) {
  OpenFile* f = file_of(p, h);
  return f && f->mode == OpenMode::read && f->buffer_pos >= f->text_end;
}

bool file_shrank(Platform& p, int h) {
  OpenFile* f = file_of(p, h);
  if (!f || f->mode != OpenMode::read) return false;
  refresh_size(p, *f);
  return std::exchange(f->shrank, false);
}

void read_as_shift_jis(Platform& p, int h) {
  if (OpenFile* f = readable(p, h)) f->utf8 = false;
}

bool end_of_file(Platform& p, int h) {
  OpenFile* f = readable(p, h);
  if (!f) return true;
  if (f->mode == OpenMode::read) {
    if (f->buffer_pos >= f->text_end) refresh_size(p, *f);
    return f->buffer_pos >= f->text_end;
  }
  Machine& m = machine_of(p);
  FileInfo st;
  if (m.file_status(f->fd, st) != 0) return false;
  const int64_t at = m.file_seek(f->fd, 0, SeekFrom::current);
  return at >= 0 && at >= st.size;
}

bool delete_file(Platform& p, std::string_view path) {
  Resolved r;
  if (!resolve(p, path, r)) {
    set_error(p, TEXT_BAD_DRIVE);
    return false;
  }
  Machine& m = machine_of(p);
  const int rc = host_call(p, FileJob::remove, r.drive, r.host, [&] {
    FileInfo st;
    if (m.link_status(r.host, st) == 0 && st.kind == FileKind::directory) return -EISDIR;
    return m.remove_file(r.host);
  });
  return rc >= 0;
}

bool rename_file(Platform& p, std::string_view from, std::string_view to) {
  Resolved rf, rt;
  // As on DOS, a file is renamed within its drive, never moved to another.
  if (!resolve(p, from, rf) || !resolve(p, to, rt) || rf.drive != rt.drive) {
    set_error(p, TEXT_BAD_DRIVE);
    return false;
  }
  const int rc = host_call(p, FileJob::rename, rf.drive, rf.host,
                           [&] { return machine_of(p).rename_path(rf.host, rt.host); });
  return rc >= 0;
}

DirectoryProblem directory_problem(Platform& p, std::string_view dos_dir, std::string& host) {
  Resolved r;
  if (!resolve(p, dos_dir, r)) return DirectoryProblem::no_drive;
  host = r.host;
  Machine& m = machine_of(p);
  FileInfo st;
  if (m.path_status(r.host, st) != 0) return DirectoryProblem::missing;
  if (st.kind != FileKind::directory) return DirectoryProblem::not_directory;
  const Drive* d = drive_of(p, r.drive);
  if ((d && d->read_only) || m.path_access(r.host, ACCESS_WRITE | ACCESS_EXECUTE) == -EROFS)
    return DirectoryProblem::write_protected;
  if (m.path_access(r.host, ACCESS_WRITE | ACCESS_EXECUTE) != 0) return DirectoryProblem::not_writable;
  return DirectoryProblem::none;
}

bool file_exists(Platform& p, std::string_view path) {
  Resolved r;
  if (!resolve(p, path, r)) return false;
  FileInfo st;
  return machine_of(p).path_status(r.host, st) == 0 && st.kind == FileKind::regular;
}

}  // namespace chat3
