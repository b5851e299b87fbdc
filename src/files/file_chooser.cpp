// The file chooser: one directory's entries in the list chooser, walking subdirectories and
// drives; it reopens where it was left.
#include <string>

#include "base/sjis_literal.h"
#include "disk/paths.h"
#include "files/path_text.h"
#include "files/prompts.h"
#include "screen/chooser.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr std::string_view CHANGE_DRIVE = "ドライブ切り換え"_sjis;
constexpr std::string_view ASK_PATH = "パス名（ドライブ指定可）"_sjis;
constexpr int CHANGE_DRIVE_ITEM = 1;

// The current directory as chooser_dir, when it can be named there with its drive in front;
// a directory too long for a path text comes back empty.
bool directory_fits(std::string_view directory, Text<80>& out) {
  const std::string named = with_backslash(directory);
  if (directory.empty() || named.size() + 2 > Text<80>::capacity) return false;
  return out.assign(named);
}

// Makes chooser_dir, drive and all, the current directory; false with the pending error set.
bool enter_chooser_dir(FileChooserState& fc, DiskState& d, Platform& p) {
  const std::string_view dir = fc.chooser_dir.view();
  const bool has_drive = dir.size() >= 2 && dir[1] == ':';
  const int status = drive_status(d, p, has_drive ? dir[0] : 0);
  if (status != DRIVE_OK && status != DRIVE_WRITE_PROTECTED) return false;
  if (has_drive) {
    if (!set_drive(p, dir[0])) {
      set_error(p, BAD_PATH_TEXT);
      return false;
    }
  } else {
    Text<80> full;
    full.append_char(static_cast<uint8_t>(current_drive(p)));
    full.append_char(':');
    if (!full.append(dir)) {
      set_error(p, BAD_PATH_TEXT);
      return false;
    }
    fc.chooser_dir = full;
  }
  return change_directory(p, fc.chooser_dir.view());
}

void list_directory(FileChooserState& fc, Screen& s, int row, int col) {
  Platform& p = s.platform;
  const char drive = current_drive(p);
  begin_chooser(s, chooser_title(drive, with_backslash(current_directory(p, drive).view())).view(), row, col);
  add_item(s, CHANGE_DRIVE);
  fc.is_directory[0] = false;
  fc.item_names[0].clear();
  int count = 1;
  FindEntry entry;
  for (bool more = find_first(p, "*.*", ATTR_DIRECTORY | FIND_LONG_NAMES, entry); more && count < FILE_CHOOSER_ITEMS;
       more = find_next(p, entry)) {
    // The name goes on after chooser_dir as one DOS path: one that would be read as more
    // than a name there would open another file.
    if (is_program_file(entry) || !is_dos_name_component(entry.name.view())) continue;
    add_item(s, chooser_item(entry.name.view()).view());
    fc.is_directory[count] = (entry.attributes & ATTR_DIRECTORY) != 0;
    // As the host spells it, so that opening it finds it without listing the directory.
    fc.item_names[count] = entry.spelled;
    ++count;
  }
  end_find(p);
  clear_error(p);  // an empty directory leaves "no file" behind
}

}  // namespace

PathAnswer file_chooser(FileChooserState& fc, DiskState& d, Screen& s, std::string_view program_dir, int row,
                        int col) {
  Platform& p = s.platform;
  if (fc.chooser_dir.empty()) {
    fc.chooser_dir = Text<80>(program_dir);
    fc.last_file_choice = 1;
  }
  bool asking = false;
  bool refused = false;  // the directory could not be shown: Escape then leaves the chooser
  for (;;) {
    if (asking) {
      const PathAnswer answer = path_prompt(d, s, ASK_PATH, "");
      if (answer.accepted) fc.chooser_dir = answer.path;
      else if (refused) return {};
      asking = false;
    }
    if (!enter_chooser_dir(fc, d, p)) {
      report_pending_error(s);
      asking = refused = true;
      continue;
    }
    refused = false;
    list_directory(fc, s, row, col);
    if (!run_chooser(s, fc.last_file_choice)) return {};
    const int picked = chosen_index(s.state.chooser);
    fc.last_file_choice = picked;
    if (picked == CHANGE_DRIVE_ITEM) {
      asking = true;
      continue;
    }
    const std::string_view name = fc.item_names[picked - 1].view();
    if (fc.is_directory[picked - 1]) {
      if (!change_directory(p, name)) {
        report_pending_error(s);
        continue;
      }
      Text<80> entered;
      if (!directory_fits(current_directory(p, current_drive(p)).view(), entered)) {
        message_box(s, BAD_PATH_TEXT);
        continue;  // back into chooser_dir, the cursor on the refused directory
      }
      fc.chooser_dir = entered;
      fc.last_file_choice = 1;
      continue;
    }
    PathAnswer answer;
    answer.path = fc.chooser_dir;
    if (answer.path.append(name)) {
      answer.accepted = true;
      return answer;
    }
    message_box(s, BAD_PATH_TEXT);
  }
}

}  // namespace chat3
