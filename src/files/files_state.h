// The log file, the selection and message files.
#pragma once
#include "platform/platform.h"

namespace chat3 {

// The day's log file, written through a buffer that is flushed whenever the program idles.
struct LogState {
  int handle = -1;
  bool log_open = false;
  Text<12> log_name;      // "CB." + month character + two day digits
  long log_start = 0;     // seconds since midnight when the log was last opened
  long last_tick = -1;    // the second last handled by time_tick
  std::array<char, 1024> buffer{};
  int buffered = 0;
};

constexpr int FILE_CHOOSER_ITEMS = 80;

// The file chooser reopens where it was left.
struct FileChooserState {
  Text<80> chooser_dir;    // empty until first used, then a directory ending in "\" or ":"
  int last_file_choice = 1;
  // Per item: a subdirectory, and the entry's own name (the shown text splits it at a blank).
  std::array<bool, FILE_CHOOSER_ITEMS> is_directory{};
  std::array<Text<LONG_NAME_BYTES>, FILE_CHOOSER_ITEMS> item_names{};
};

constexpr int SELECTION_SLOTS = 40;
constexpr int MESSAGE_SLOTS = 60;
constexpr int ENTRY_COLUMNS = 73;
using EntryText = Text<ENTRY_COLUMNS>;

// The date and time of a file when it was last read or written, to read it again only
// after it changed.
struct FileStamp {
  uint32_t value = 0;  // DOS date word << 16 | DOS time word
  bool known = false;  // false: the file is read whatever its stamp
  bool operator==(const FileStamp&) const = default;
};

// Ready-made lines typed by a chooser: the selection file's lines, or the registered
// messages (oldest first).
template <int SLOTS>
struct EntryList {
  std::array<EntryText, SLOTS> entries{};
  int count = 0;
  int last_choice = 1;  // 1-based, the chooser's cursor
  FileStamp stamp;
};

struct FilesState {
  LogState log;
  FileChooserState chooser;
  EntryList<SELECTION_SLOTS> selection;
  EntryList<MESSAGE_SLOTS> messages;
  // CHAT.MES is there but could not be read: a save adds to it, since replacing it would
  // lose the messages this run never saw.
  bool messages_unread = false;
};

}  // namespace chat3
