// DOS files over the host: handles, text lines, records and the pending error.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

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

constexpr size_t READ_CHUNK = 65536;
constexpr size_t MAX_READ_FILE = 64u << 20;  // a text file to view, never a disk image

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

// Loads the whole file of a read handle; false with the pending error set.
bool load(Platform& p, OpenFile& f) {
  Machine& m = machine_of(p);
  f.buffer.clear();
  // Refused before a byte is read: reading 64 MiB first only to refuse them takes seconds.
  FileInfo st;
  if (m.file_status(f.fd, st) == 0 && st.size > static_cast<int64_t>(MAX_READ_FILE)) {
    set_error(p, TEXT_TOO_BIG);
    return false;
  }
  std::string chunk(READ_CHUNK, '\0');
  for (;;) {
    const int n = host_call(p, FileJob::read, f.drive, f.host_path,
                            [&] { return m.file_read(f.fd, chunk.data(), static_cast<int>(chunk.size())); });
    if (n == HOST_IGNORED || n == 0) break;
    if (n < 0) return false;
    if (f.buffer.size() + n > MAX_READ_FILE) {
      set_error(p, TEXT_TOO_BIG);
      return false;
    }
    f.buffer.append(chunk.data(), n);
  }
  f.text_end = f.buffer.size();
  if (f.text_end > 0 && f.buffer[f.text_end - 1] == '\x1A') --f.text_end;
  f.utf8 = looks_like_utf8(f.buffer);
  f.buffer_pos = 0;
  return true;
}

// The next chunk of a streamed handle after what it holds; false on a read error (pending
// error set). The end of the file is known once a read gives nothing.
bool read_chunk(Platform& p, OpenFile& f) {
  Machine& m = machine_of(p);
  const size_t held = f.buffer.size();
  f.buffer.resize(held + READ_CHUNK);
  const int n = host_call(p, FileJob::read, f.drive, f.host_path,
                          [&] { return m.file_read(f.fd, f.buffer.data() + held, static_cast<int>(READ_CHUNK)); });
  f.buffer.resize(held + (n > 0 ? static_cast<size_t>(n) : 0));
  if (n <= 0) f.more = false;
  f.text_end = f.buffer.size();
  if (!f.more && f.text_end > 0 && f.buffer[f.text_end - 1] == '\x1A') --f.text_end;
  return n >= 0 || n == HOST_IGNORED;
}

// Drops what a streamed handle has handed out, so that it holds about one chunk at a time.
void drop_consumed(OpenFile& f) {
  if (f.buffer_pos < READ_CHUNK) return;
  f.buffer.erase(0, f.buffer_pos);
  f.consumed += static_cast<int64_t>(f.buffer_pos);
  f.text_end -= f.buffer_pos;
  f.buffer_pos = 0;
}

// The end of the line at buffer_pos of a streamed handle, reading on until it is held. A line
// too long to hand out whatever its conversion is read past without being kept: npos, the
// position after it.
size_t streamed_line_end(Platform& p, OpenFile& f) {
  constexpr size_t LONGEST_RAW_LINE = 2 * MAX_TEXT_LINE;  // UTF-8 shrinks by a third at most
  size_t lf;
  while ((lf = f.buffer.find('\n', f.buffer_pos)) == std::string::npos && f.more) {
    if (f.buffer.size() - f.buffer_pos > LONGEST_RAW_LINE) {
      f.consumed += static_cast<int64_t>(f.buffer.size());
      f.buffer.clear();
      f.buffer_pos = f.text_end = 0;
      while ((lf = f.buffer.find('\n')) == std::string::npos && f.more) {
        f.consumed += static_cast<int64_t>(f.buffer.size());
        f.buffer.clear();
        if (!read_chunk(p, f)) return std::string::npos;
      }
      f.buffer_pos = lf == std::string::npos ? f.text_end : lf + 1;
      set_error(p, TEXT_LONG_LINE);
      return std::string::npos;
    }
    if (!read_chunk(p, f)) return std::string::npos;
  }
  return lf == std::string::npos || lf >= f.text_end ? f.text_end : lf;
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
bool hand_out(Platform& p, const OpenFile& f, size_t start, size_t end, LineText& line) {
  if (end > start && f.buffer[end - 1] == '\r') --end;
  std::string_view raw(f.buffer.data() + start, end - start);
  std::string converted;
  if (f.utf8) {
    if (start == 0 && f.consumed == 0 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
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

int open_with(Platform& p, std::string_view path, OpenMode mode, unsigned flags, FileJob job, bool streamed = false) {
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
  if (streamed) {
    f.streamed = f.more = true;
    if (!read_chunk(p, f)) {
      release(p, f);
      return -1;
    }
    // Judged on whole lines: a chunk may end inside a character.
    const size_t last_lf = f.more ? f.buffer.rfind('\n') : std::string::npos;
    f.utf8 = looks_like_utf8(std::string_view(f.buffer).substr(0, last_lf == std::string::npos ? f.text_end : last_lf));
  } else if (mode == OpenMode::read && !load(p, f)) {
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

int open_to_read_forward(Platform& p, std::string_view path) {
  return open_with(p, path, OpenMode::read, FILE_READ, FileJob::open_read, true);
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
  if (f->streamed) {
    drop_consumed(*f);
    if (f->buffer_pos >= f->text_end && f->more && !read_chunk(p, *f)) return false;
  }
  if (f->buffer_pos >= f->text_end) {
    f->eof = true;
    return false;
  }
  const size_t start = f->buffer_pos;
  if (f->streamed) {
    const size_t end = streamed_line_end(p, *f);
    if (end == std::string::npos) return false;
    if (start >= f->text_end) {  // only the end-of-file mark was left
      f->eof = true;
      return false;
    }
    f->buffer_pos = end < f->text_end ? end + 1 : f->text_end;
    return hand_out(p, *f, start, end, line);
  }
  const size_t lf = f->buffer.find('\n', start);
  const size_t end = lf == std::string::npos || lf >= f->text_end ? f->text_end : lf;
  f->buffer_pos = end < f->text_end ? end + 1 : f->text_end;  // a refused line is passed over
  return hand_out(p, *f, start, end, line);
}

bool read_previous_line(Platform& p, int h, LineText& line) {
  OpenFile* f = readable(p, h);
  if (!f) return false;
  if (f->mode != OpenMode::read || f->streamed) {
    set_error(p, TEXT_WRONG_MODE);
    return false;
  }
  size_t end = std::min(f->buffer_pos, f->text_end);
  if (end == 0) return false;
  f->eof = false;
  if (f->buffer[end - 1] == '\n') --end;
  size_t start = end;
  while (start > 0 && f->buffer[start - 1] != '\n') --start;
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
  if (f->streamed) {
    set_error(p, TEXT_WRONG_MODE);
    return -1;
  }
  if (f->mode == OpenMode::read) {
    const size_t k = std::min<size_t>(n, f->buffer.size() - std::min(f->buffer_pos, f->buffer.size()));
    std::copy_n(f->buffer.data() + f->buffer_pos, k, static_cast<char*>(buf));
    f->buffer_pos += k;
    return static_cast<int>(k);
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
  if (f->streamed) {
    set_error(p, TEXT_WRONG_MODE);
    return false;
  }
  if (f->mode == OpenMode::read) {
    f->buffer_pos = std::min<size_t>(position, f->buffer.size());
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
  if (f->mode == OpenMode::read && !f->streamed) return static_cast<int64_t>(f->buffer.size());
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
  if (f->mode == OpenMode::read) return f->consumed + static_cast<int64_t>(f->buffer_pos);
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

void read_as_shift_jis(Platform& p, int h) {
  if (OpenFile* f = readable(p, h)) f->utf8 = false;
}

bool end_of_file(Platform& p, int h) {
  OpenFile* f = readable(p, h);
  if (!f) return true;
  if (f->streamed && f->buffer_pos >= f->text_end && f->more) read_chunk(p, *f);
  if (f->mode == OpenMode::read) return f->buffer_pos >= f->text_end;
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
