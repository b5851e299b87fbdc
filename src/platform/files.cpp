// DOS files over the host: handles, opening, writing, closing and the pending error; reading
// text through a read handle's window is in file_reading.cpp.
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

// Runs a fixed table of open files over host descriptors: open_with fills a free slot, file_of and
// its wrappers readable and writable check a handle before use, and close_file empties the slot
// again. Read handles keep their own position over a window of the file, while the other modes use
// the host's position, so reading, seeking, sizing and end tests branch on the mode. Refusals and
// host failures end in one pending error, which stays until clear_error or until a later set_error
// replaces it.
void dos_date_time(int64_t modified, uint16_t& date, uint16_t& time_word) {
  const time_t mtime = static_cast<time_t>(modified);
  std::tm tm{};
  localtime_r(&mtime, &tm);
  // tm_year counts from 1900, so 80 is 1980, the year 0 of a DOS date; an earlier year would make
  // the shifted field negative.
  if (tm.tm_year < 80) {
    date = time_word = 0;
    return;
  }
  // 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 0x586F. In the time word the seconds are halved to
  // fit five bits: 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF, and an odd second is lost.
  date = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  time_word = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

}  // namespace files_detail

using namespace files_detail;

// Null for a number out of range or a free slot, with no pending error set, so callers can probe a
// handle quietly.
OpenFile* files_detail::file_of(Platform& p, int h) {
  if (h < 0 || h >= MAX_OPEN_FILES) return nullptr;
  OpenFile& f = p.files.open[h];
  return f.fd >= 0 ? &f : nullptr;
}

// Checks only that the handle is open, and sets the pending error if not. The mode is not tested
// here: callers that need a read window look at it themselves.
OpenFile* files_detail::readable(Platform& p, int h) {
  OpenFile* f = file_of(p, h);
  if (!f) {
    set_error(p, TEXT_BAD_HANDLE);
    return nullptr;
  }
  return f;
}

namespace {

// Refuses read handles only; write, append and update handles all pass.
OpenFile* writable(Platform& p, int h) {
  OpenFile* f = readable(p, h);
  if (f && f->mode == OpenMode::read) {
    set_error(p, TEXT_WRONG_MODE);
    return nullptr;
  }
  return f;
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

// Returns the index of a table slot, not the host's descriptor. A slot counts as taken once its fd
// is set, so the refusals before that leave the table as it was.
int open_with(Platform& p, std::string_view path, OpenMode mode, unsigned flags, FileJob job) {
  Machine& m = machine_of(p);
  Resolved r;
  if (!resolve(p, path, r)) {
    set_error(p, TEXT_BAD_DRIVE);
    return -1;
  }
  // The slot is sought before the host opens anything; otherwise a full table could still create a
  // file, or truncate one, that then gets no handle.
  int h = 0;
  while (h < MAX_OPEN_FILES && p.files.open[h].fd >= 0) ++h;
  if (h == MAX_OPEN_FILES) {
    set_error(p, TEXT_TOO_MANY_FILES);
    return -1;
  }
  // Devices and pipes are no DOS files: opening one could block or never end.
  FileInfo pre;
  // A failed look is let pass, as the file may be about to be created.
  if (m.path_status(r.host, pre) == 0 && pre.kind == FileKind::other) {
    set_error(p, TEXT_ACCESS_DENIED);
    return -1;
  }
  const int fd = host_call(p, job, r.drive, r.host, [&] { return m.file_open(r.host, flags); });
  if (fd < 0) return -1;
  FileInfo st;
  // A host may open a directory for reading without complaint, so the kind is checked on the
  // descriptor itself. No slot owns the descriptor yet, hence the direct close.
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
  // Comes after the fields above are set, because loading the window reads through fd, drive and
  // host_path. On failure release closes the descriptor and frees the slot.
  if (mode == OpenMode::read && !load_first_window(p, f)) {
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
    // A two-byte character is taken whole or left out: with 79 of 80 bytes used, 79 + 2 exceeds
    // the capacity and the text ends at 79. A lead byte with nothing after it counts as one byte.
    const size_t k = is_lead_byte(static_cast<uint8_t>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + k > decltype(p.files.pending_error)::capacity) break;
    n += k;
  }
  p.files.pending_error.assign(text.substr(0, n));
  p.files.error = true;
  // An errno from an earlier failure must not be shown with this text; callers that have one store
  // it after this call.
  p.files.system_error = 0;
}

// The flags say what the host does, the job how a failure is judged. Update has no FILE_CREATE, so
// a missing file is an error there, while write and append make it.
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
  // Update rather than append, as this handle may also read. open_with therefore does not move it
  // to the end: reading begins at the start, while FILE_APPEND sends writes to the end.
  return open_with(p, path, OpenMode::update,
                   FILE_READ | FILE_WRITE | FILE_CREATE | FILE_APPEND | FILE_NO_FOLLOW | FILE_PRIVATE,
                   FileJob::open_write);
}

bool name_taken(Platform& p, std::string_view path) {
  Resolved r;
  FileInfo st;
  // A path that does not resolve counts as not taken, and no pending error is set.
  return resolve(p, path, r) && machine_of(p).link_status(r.host, st) == 0;
}

bool sync_file(Platform& p, int h) {
  OpenFile* f = writable(p, h);
  if (!f) return false;
  Machine& m = machine_of(p);
  // Only HOST_FAILED is a failure; a disk error the user chose to ignore counts as success.
  return host_call(p, FileJob::write, f->drive, f->host_path, [&] { return m.file_sync(f->fd); }) != HOST_FAILED;
}

bool copy_permissions(Platform& p, std::string_view like, int h) {
  OpenFile* f = writable(p, h);
  if (!f) return false;
  Resolved r;
  Machine& m = machine_of(p);
  FileInfo st;
  // Having no regular file to copy from is a success that changes nothing.
  if (!resolve(p, like, r) || m.path_status(r.host, st) != 0 || st.kind != FileKind::regular) return true;
  return host_call(p, FileJob::write, f->drive, f->host_path,
                   [&] { return m.file_set_permissions(f->fd, st.permissions); }) != HOST_FAILED;
}

bool write_text(Platform& p, int h, std::string_view bytes) {
  OpenFile* f = writable(p, h);
  if (!f) return false;
  // The host may take only part of the bytes. Of 5000 bytes with 4096 taken, the next turn offers
  // the other 904. Empty text succeeds without asking the host.
  while (!bytes.empty()) {
    const int k = host_call(p, FileJob::write, f->drive, f->host_path, [&] {
      return machine_of(p).file_write(f->fd, bytes.data(), static_cast<int>(bytes.size()));
    });
    // An ignored error gives up the remaining bytes, yet the caller goes on as if they were
    // written.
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
    // Bytes are read up to known_size, not text_end, so a final 0x1A that read_line leaves out is
    // handed out here.
    if (f->buffer_pos >= f->known_size) refresh_size(p, *f);
    int done = 0;
    while (done < n && f->buffer_pos < f->known_size && window_holds(p, *f, f->buffer_pos)) {
      // Each turn copies no more than is asked for, than the window holds and than the file has.
      // At position 65000 in a 70000-byte file with the first 65536 bytes loaded, a request for
      // 1000 copies 536, then 464 from the next window.
      const size_t k = std::min<size_t>(static_cast<size_t>(n - done),
                                        std::min(window_end(*f), f->known_size) - f->buffer_pos);
      std::copy_n(f->buffer.data() + (f->buffer_pos - f->window_start), k, static_cast<char*>(buf) + done);
      f->buffer_pos += k;
      done += static_cast<int>(k);
    }
    return done;
  }
  // The other modes have no window: reads and writes share the host's own position.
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
    // The host is asked again only for a target past the known end. With 100 bytes known, a seek
    // to 250 lands on 250 if the file has grown to 300, and on 100 if it has not.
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
    // This look can do more than update the size: if the file shrank, it drops the window and
    // pulls the position back to the new end.
    refresh_size(p, *f);
    return static_cast<int64_t>(f->known_size);
  }
  FileInfo st;
  return status_of(p, *f, st) ? st.size : -1;
}

bool file_date_time(Platform& p, int h, uint16_t& date, uint16_t& time_word) {
  OpenFile* f = readable(p, h);
  FileInfo st;
  // On failure date and time_word keep the values the caller gave them.
  if (!f || !status_of(p, *f, st)) return false;
  dos_date_time(st.modified, date, time_word);
  return true;
}

int64_t file_position(Platform& p, int h) {
  OpenFile* f = readable(p, h);
  if (!f) return -1;
  // Loading a window moves the host's position, so for a read handle only buffer_pos tells where
  // the reader stands.
  if (f->mode == OpenMode::read) return static_cast<int64_t>(f->buffer_pos);
  const int64_t at = machine_of(p).file_seek(f->fd, 0, SeekFrom::current);
  return at < 0 ? -1 : at;
}

bool truncate_file(Platform& p, int h) {
  OpenFile* f = writable(p, h);
  if (!f) return false;
  Machine& m = machine_of(p);
  const int rc = host_call(p, FileJob::write, f->drive, f->host_path, [&] {
    // A failed seek is passed out as the result of the host call, so it is handled like a failed
    // truncation.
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
  // Copied because release empties the record, and the path is still needed to report a failed
  // close.
  const std::string host = f->host_path;
  // Marks the descriptor as closed, so that release does not close it a second time.
  f->fd = -1;
  release(p, *f);
  // Some file systems report a failed write only when the file is closed.
  if (rc < 0 && wrote && rc != -EINTR) set_errno_error(p, -rc, FileJob::write, host);
}

void close_all_files(Platform& p) {
  // A failed close does not stop the rest; if several fail, the last one is the pending error.
  for (int h = 0; h < MAX_OPEN_FILES; ++h)
    if (file_of(p, h)) close_file(p, h);
}

bool end_of_file(Platform& p, int h) {
  OpenFile* f = readable(p, h);
  // A bad handle counts as at its end, so a loop that reads until the end stops.
  if (!f) return true;
  if (f->mode == OpenMode::read) {
    if (f->buffer_pos >= f->text_end) refresh_size(p, *f);
    return f->buffer_pos >= f->text_end;
  }
  Machine& m = machine_of(p);
  FileInfo st;
  if (m.file_status(f->fd, st) != 0) return false;
  const int64_t at = m.file_seek(f->fd, 0, SeekFrom::current);
  // A position beyond the end, as a seek can leave it, counts as the end too.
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
    // The directory is refused here with one fixed errno, which becomes the access-denied text.
    // The link itself is looked at, so a link to a directory can be removed.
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
  // Set before the checks below, so the caller has the host path for every result except no_drive,
  // which leaves host untouched.
  host = r.host;
  Machine& m = machine_of(p);
  FileInfo st;
  if (m.path_status(r.host, st) != 0) return DirectoryProblem::missing;
  if (st.kind != FileKind::directory) return DirectoryProblem::not_directory;
  const Drive* d = drive_of(p, r.drive);
  // A new entry in a directory needs both the write and the search permission.
  const int access = m.path_access(r.host, ACCESS_WRITE | ACCESS_EXECUTE);
  // The drive's own flag is tested too, since the host may well allow writing below a drive that
  // is mapped read-only.
  if ((d && d->read_only) || access == -EROFS) return DirectoryProblem::write_protected;
  if (access != 0) return DirectoryProblem::not_writable;
  return DirectoryProblem::none;
}

bool file_exists(Platform& p, std::string_view path) {
  Resolved r;
  if (!resolve(p, path, r)) return false;
  FileInfo st;
  // Directories and devices do not count as files here, though name_taken reports their names as
  // taken.
  return machine_of(p).path_status(r.host, st) == 0 && st.kind == FileKind::regular;
}

}  // namespace chat3
