#include "files/messages.h"

#include <algorithm>
#include <string>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "disk/paths.h"
#include "disk/text_lines.h"
#include "disk/whole_file.h"
#include "screen/chooser.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr std::string_view CANNOT_READ_SELECTION = "選択ファイルが読み出せません"_sjis;
constexpr std::string_view CHOOSER_TITLE = "メッセージ選択"_sjis;
constexpr std::string_view MESSAGE_FILE = "CHAT.MES";

constexpr int SELECTION_FUNCTION = 26;
constexpr int MESSAGE_FUNCTION = 28;

std::string message_file(std::string_view environment_dir) { return std::string(environment_dir) + std::string(MESSAGE_FILE); }

// The stamp of an open file; unknown when it cannot be had, so that the file is read.
FileStamp stamp_of(Platform& p, int h) {
  uint16_t date = 0, time_word = 0;
  if (!file_date_time(p, h, date, time_word)) return {};
  return {static_cast<uint32_t>(date) << 16 | time_word, true};
}

// Same stamp as when the list was read: the file has not changed since.
bool unchanged(const FileStamp& held, const FileStamp& now) { return held.known && now.known && held == now; }

// Reading stops once the list is full unless the last entries are kept: those go round the
// slots, oldest overwritten, and are put in order once at the end.
template <int SLOTS>
void read_entries(Platform& p, int h, EntryList<SLOTS>& list, bool keep_the_last) {
  list.count = 0;
  list.last_choice = 1;
  LineText line;
  int64_t stored = 0;
  while (keep_the_last || stored < SLOTS) {
    const LineStep step = next_text_line(p, h, line);
    if (step == LineStep::none) break;
    if (step == LineStep::refused) continue;  // no entry in it, but the lines after it count
    EntryText entry = entry_from_line(line.view());
    if (entry.empty()) continue;
    list.entries[static_cast<size_t>(stored % SLOTS)] = entry;
    ++stored;
  }
  list.count = static_cast<int>(std::min<int64_t>(stored, SLOTS));
  if (stored > SLOTS)
    std::rotate(list.entries.begin(), list.entries.begin() + static_cast<std::ptrdiff_t>(stored % SLOTS),
                list.entries.end());
  list.last_choice = keep_the_last && list.count > 0 ? list.count : 1;
}

// The open file h into the list unless its stamp is the one the list was read with; h is
// closed.
template <int SLOTS>
void read_when_changed(Platform& p, int h, EntryList<SLOTS>& list, bool keep_the_last) {
  const FileStamp stamp = stamp_of(p, h);
  if (!unchanged(list.stamp, stamp)) {
    list.stamp = stamp;
    read_entries(p, h, list, keep_the_last);
  }
  close_file(p, h);
  clear_error(p);
}

// The chooser over a list, placed above the label of `function`; the number picked, 0 when
// there is nothing to pick or the user cancelled.
template <int SLOTS>
int choose_entry(Screen& s, KeyTableView key_table, EntryList<SLOTS>& list, int function) {
  hide_pointer(s);
  flush_input(s);
  if (list.count == 0) return 0;
  const auto [row, col] = popup_position(s.platform, key_table, function);
  begin_chooser(s, CHOOSER_TITLE, row, col);
  for (int i = 0; i < list.count; ++i) add_item(s, list.entries[i].view());
  if (!run_chooser(s, list.last_choice)) return 0;
  const int n = chosen_index(s.state.chooser);
  if (n < 1 || n > list.count) return 0;
  list.last_choice = n;
  return n;
}

// Adds this run's messages after those of a file that could not be read; when it cannot be
// written either, it stays as it is.
void append_unread(Platform& p, const std::string& path, std::string_view bytes) {
  const int h = open_file(p, path, OpenMode::append);
  if (h < 0) return;
  write_text(p, h, bytes);
  close_file(p, h);
}

}  // namespace

EntryText entry_from_line(std::string_view line) {
  // Trimmed once the line is fitted: a tab, a dropped control or the cut may leave blanks last.
  return EntryText(trim_trailing_blanks(fit_line(line, ENTRY_COLUMNS).piece.view()));
}

template <int SLOTS>
void add_entry(EntryList<SLOTS>& list, const EntryText& entry) {
  if (list.count == SLOTS) {
    for (int i = 1; i < SLOTS; ++i) list.entries[i - 1] = list.entries[i];
    --list.count;
  }
  list.entries[list.count++] = entry;
  list.last_choice = list.count;
}
template void add_entry(EntryList<SELECTION_SLOTS>&, const EntryText&);
template void add_entry(EntryList<MESSAGE_SLOTS>&, const EntryText&);

Text<80> selection_keys(std::string_view entry) {
  Text<80> keys;
  for (size_t i = 0; i < entry.size(); i += char_bytes(entry, i)) {
    KeyCode c = char_at(entry, i);
    if (c == '\\') {
      i += char_bytes(entry, i);
      if (i >= entry.size()) break;  // nothing left to take as it is
      c = char_at(entry, i);
    } else if (c == '%') {
      c = '\r';
    } else if (c == '^') {
      c = 27;
    }
    if (!keys.append_char(c)) break;
  }
  return keys;
}

void load_selection_file(FilesState& f, DiskState& d, Screen& s) {
  Platform& p = s.platform;
  EntryList<SELECTION_SLOTS>& list = f.selection;
  const std::string path(s.env.selection_file.view());
  const int h = path_readable(d, p, path) ? open_file(p, path, OpenMode::read) : -1;
  if (h < 0) {
    clear_error(p);
    message_box(s, CANNOT_READ_SELECTION);
    return;
  }
  read_when_changed(p, h, list, false);
}

void reread_selection_file(FilesState& f, DiskState& d, Screen& s) {
  f.selection.stamp = {};
  load_selection_file(f, d, s);
}

void load_messages(FilesState& f, Platform& p, std::string_view environment_dir) {
  EntryList<MESSAGE_SLOTS>& list = f.messages;
  const std::string path = message_file(environment_dir);
  const int h = open_file(p, path, OpenMode::read);
  if (h < 0) {
    clear_error(p);  // no messages yet, or none to be had: nothing to say
    f.messages_unread = file_exists(p, path);
    return;
  }
  f.messages_unread = false;
  read_as_shift_jis(p, h);
  read_when_changed(p, h, list, true);
}

void save_messages(FilesState& f, Platform& p, std::string_view environment_dir) {
  const EntryList<MESSAGE_SLOTS>& list = f.messages;
  if (list.count == 0) return;
  std::string bytes;
  for (int i = 0; i < list.count; ++i) bytes.append(list.entries[i].view()).append("\r\n");
  const std::string path = message_file(environment_dir);
  if (f.messages_unread) {
    append_unread(p, path, bytes);
    clear_error(p);
    return;
  }
  // The messages of earlier runs stay in the old file until the new one is whole.
  if (replace_file_whole(p, path, bytes)) {
    // The file as written is the list as held: a later load passes it over.
    const int h = open_file(p, path, OpenMode::read);
    if (h >= 0) {
      f.messages.stamp = stamp_of(p, h);
      close_file(p, h);
    }
  }
  clear_error(p);
}

void choose_selection_function(FilesState& f, Screen& s, KeyTableView key_table) {
  EntryList<SELECTION_SLOTS>& list = f.selection;
  const int n = choose_entry(s, key_table, list, SELECTION_FUNCTION);
  if (n == 0) return;
  type_ahead(s.platform, selection_keys(list.entries[n - 1].view()).view());
}

void register_message_function(FilesState& f, Screen& s) {
  const EntryText entry = entry_from_line(input_line_text(s).view());
  if (entry.empty()) return;
  add_entry(f.messages, entry);
  notice_registered(s);
}

void choose_message_function(FilesState& f, Screen& s, KeyTableView key_table) {
  EntryList<MESSAGE_SLOTS>& list = f.messages;
  const int n = choose_entry(s, key_table, list, MESSAGE_FUNCTION);
  if (n == 0) return;
  type_ahead(s.platform, list.entries[n - 1].view());
}

}  // namespace chat3
