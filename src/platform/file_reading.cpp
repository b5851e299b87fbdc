// Reading text through a read handle: the handle holds one window of its file, read where
// the reader stands, so a file of any size costs the window and a file that grows is read to
// its new end.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base/text_scan.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/platform.h"

namespace chat3 {

using namespace files_detail;

namespace {

constexpr size_t READ_WINDOW = 65536;  // the bytes of its file a read handle holds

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

}  // namespace

size_t files_detail::window_end(const OpenFile& f) { return f.window_start + f.buffer.size(); }

// The window holds byte `at`.
bool files_detail::window_holds(Platform& p, OpenFile& f, size_t at) {
  if (at >= f.window_start && at < window_end(f)) return true;
  return fill_window(p, f, at) && at < window_end(f);
}

// The file's size as the host has it now: a file that grew is read on to its new end; one
// that shrank below what was known is marked, and nothing past its new end is read.
void files_detail::refresh_size(Platform& p, OpenFile& f) {
  FileInfo st;
  if (machine_of(p).file_status(f.fd, st) == 0) take_status(p, f, st);
}

void files_detail::take_status(Platform& p, OpenFile& f, const FileInfo& st) {
  if (st.size < 0) return;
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

// Opens a read handle on its first window; false with the pending error set. Whether the
// file reads as UTF-8 is decided on that window.
bool files_detail::load_first_window(Platform& p, OpenFile& f) {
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

bool at_read_end(Platform& p, int h) {
  OpenFile* f = file_of(p, h);
  return f && f->mode == OpenMode::read && f->buffer_pos >= f->text_end;
}

FileChange file_change(Platform& p, int h) {
  OpenFile* f = file_of(p, h);
  if (!f || f->mode != OpenMode::read) return FileChange::none;
  Machine& m = machine_of(p);
  FileInfo held, named, after;
  const bool held_known = m.file_status(f->fd, held) == 0;
  if (held_known) take_status(p, *f, held);
  if (std::exchange(f->shrank, false)) return FileChange::shrank;
  if (!held_known || m.path_status(f->host_path, named) != 0) return FileChange::none;
  auto same = [&](const FileInfo& a) { return a.size == named.size && a.modified == named.modified; };
  // Looked at again: a file that grew between the two looks is the same file.
  if (same(held) || (m.file_status(f->fd, after) == 0 && same(after))) return FileChange::none;
  return FileChange::replaced;
}

void read_as_shift_jis(Platform& p, int h) {
  if (OpenFile* f = readable(p, h)) f->utf8 = false;
}

}  // namespace chat3
