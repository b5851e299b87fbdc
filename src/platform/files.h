// DOS files and directories over the host file system, through the drive mapping.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sjis_literal.h"
#include "base/text.h"

namespace chat3 {

struct Platform;

constexpr int MAX_OPEN_FILES = 16;
constexpr int MAX_TEXT_LINE = 1024;
using PathText = Text<80>;
using LineText = Text<MAX_TEXT_LINE>;

struct Drive {
  char letter = 0;         // 'A'..'Z', 0 unused
  std::string host_root;   // no trailing '/' except for "/"
  bool read_only = false;
  std::string current;     // current directory below the root, DOS form, "\" or "\SUB\DIR"
};

enum class OpenMode : uint8_t { read, write /* create or truncate */, append, update /* existing, read and write */ };

struct OpenFile {
  int fd = -1;              // the machine's handle
  OpenMode mode = OpenMode::read;
  char drive = 0;
  std::string host_path;
  bool utf8 = false;        // read as UTF-8, handed out as Shift-JIS lines
  std::string buffer;       // read mode: a window of the file, as the host holds it
  size_t window_start = 0;  // read mode: the file position of the window's first byte
  size_t buffer_pos = 0;    // read mode: the file position
  size_t known_size = 0;    // read mode: the file's size when last looked at
  size_t text_end = 0;      // read mode: end of the text (a final end-of-file mark 0x1A excluded)
  bool shrank = false;      // read mode: the file became shorter than it was known to be
  bool eof = false;
};

// The operating system's critical-error report. Media-level host failures raise it: a write
// on a ":ro" drive or EROFS (0x00); ENOMEDIUM, ENODEV, ENXIO or a drive root that is missing
// (0x02); EIO (0x0B reading, 0x0A writing). Other failures only set the pending error.
struct DiskErrorReport {
  uint8_t code = 0;   // 0x00 write-protected, 0x02 not ready, 0x0A write fault, 0x0B read fault
  char drive = 0;     // the drive letter, 'A' to 'Z'
  bool not_disk = false, fail_allowed = true, ignore_allowed = true;
};
enum class DiskErrorAction : uint8_t { ignore, retry, fail };
using DiskErrorHandler = std::function<DiskErrorAction(const DiskErrorReport&)>;

struct FindState {
  std::vector<std::string> names;  // host names still to hand out
  std::string host_dir;
  char drive = 0;
  std::string pattern;
  uint8_t attributes = 0;
  size_t next = 0;
};
// A DOS name has at most 8 + 1 + 3 bytes; a host name in its DOS form may be longer.
constexpr size_t DOS_NAME_BYTES = 13;
constexpr size_t LONG_NAME_BYTES = 78;  // as wide as a chooser item
struct FindEntry {
  Text<LONG_NAME_BYTES> name;  // DOS form
  Text<LONG_NAME_BYTES> spelled;  // the same name as the host spells it, in Shift-JIS: opens it as it stands
  uint8_t attributes = 0;  // 0x10 directory
  uint16_t date = 0, time = 0;
  uint32_t size = 0;
};
constexpr uint8_t ATTR_READ_ONLY = 0x01;
constexpr uint8_t ATTR_HIDDEN = 0x02;  // host names beginning with "."
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;
// Asked of find_first only, never set in an entry: names longer than a DOS name are found
// too, up to LONG_NAME_BYTES (what the user picks from a list need not fit the DOS form).
constexpr uint8_t FIND_LONG_NAMES = 0x80;

struct Files {
  std::array<Drive, 26> drives{};
  char current = 'C';
  std::array<OpenFile, MAX_OPEN_FILES> open{};
  Text<80> pending_error;
  bool error = false;
  int system_error = 0;  // errno of the host failure behind the pending error; 0 none
  DiskErrorHandler on_disk_error;  // installed by the program; none: fail quietly
  FindState find;
};

// Pending error.
bool error_pending(const Platform& p);
std::string_view pending_error(const Platform& p);
void clear_error(Platform& p);
void set_error(Platform& p, std::string_view text);
// The host's own words (ASCII) for the failure behind the pending error; empty when it was
// none of the host's.
std::string system_error_text(const Platform& p);

// The name of the file the drive check makes and removes again. The program spells it so
// itself: it is looked up as spelt, never by a case-blind read of the whole directory.
constexpr std::string_view WRITE_TEST_NAME = "$D$D$D$D";

// Drives and directories.
char current_drive(const Platform& p);
bool set_drive(Platform& p, char letter);
bool drive_exists(const Platform& p, char letter);
PathText current_directory(const Platform& p, char drive);  // "\" or "\SUB"
bool change_directory(Platform& p, std::string_view path);
bool make_directory(Platform& p, std::string_view path);
// The host path a DOS path names (case-insensitive lookup of each existing part); false when
// the drive is unknown or the path leaves nothing valid.
bool host_path_of(const Platform& p, std::string_view dos_path, std::string& host);
// The DOS form of a host path ("/home/me/" gives "C:\HOME\ME\", "/home/me/a.txt" gives
// "C:\HOME\ME\A.TXT"), or false when no drive holds it.
bool dos_path_of(const Platform& p, std::string_view host_path, std::string& dos);
void reset_disks(Platform& p);
// Why a directory cannot take a new file, as far as the host can tell; `host` gets its host
// path when a drive holds it.
enum class DirectoryProblem { none, no_drive, missing, not_directory, write_protected, not_writable };
DirectoryProblem directory_problem(Platform& p, std::string_view dos_dir, std::string& host);

// Files. A handle is >= 0; -1 on failure with the pending error set.
int open_file(Platform& p, std::string_view path, OpenMode mode);
// Made anew for its owner alone: fails when the name is taken, by a link too.
int create_new_file(Platform& p, std::string_view path);
// Read and write, every write at the end whoever else writes there; made for its owner alone
// when missing. A link at the path is refused: what is appended goes where it was asked to.
int open_for_appending(Platform& p, std::string_view path);
// Something, a dangling link too, has that name.
bool name_taken(Platform& p, std::string_view path);
// The file's bytes on the disk.
bool sync_file(Platform& p, int h);
// The file of handle h gets the rwx bits of the file at `like`; nothing when there is none.
bool copy_permissions(Platform& p, std::string_view like, int h);

// What read_line says of a line over 1 KB, which it refuses:
constexpr std::string_view TEXT_LONG_LINE = "ファイル内に異常に長い行(1Kﾊﾞｲﾄ超)が有ります。"_sjis;
// What a write beyond the largest file the host allows says:
constexpr std::string_view TEXT_FILE_TOO_BIG = "ファイルが大きすぎます。"_sjis;
bool read_line(Platform& p, int h, LineText& line);      // false at end or on error
bool read_previous_line(Platform& p, int h, LineText& line);
bool write_text(Platform& p, int h, std::string_view bytes);
bool write_line(Platform& p, int h, std::string_view text);  // text + CR LF
int read_bytes(Platform& p, int h, void* buf, int n);        // bytes read, -1 on error
bool seek_file(Platform& p, int h, int64_t position);
int64_t file_size(Platform& p, int h);
int64_t file_position(Platform& p, int h);
// The DOS date and time words of the file's last change (both 0 before 1980).
bool file_date_time(Platform& p, int h, uint16_t& date, uint16_t& time_word);
bool truncate_file(Platform& p, int h);  // at the position
void close_file(Platform& p, int h);
void close_all_files(Platform& p);
bool end_of_file(Platform& p, int h);
// A file the program writes itself, in Shift-JIS: its lines are handed out as they stand,
// even when all its bytes would read as UTF-8 too.
void read_as_shift_jis(Platform& p, int h);
// What happened to a read handle's file since this was last asked, from one look at it:
// shrank (shorter than it was read to be, truncated or written anew; the position then stands
// at most at the new end), or replaced (another file has taken its name since it was opened;
// a file removed is not replaced).
enum class FileChange : uint8_t { none, shrank, replaced };
FileChange file_change(Platform& p, int h);
// A read handle's position stands at the end of its file as last read, the host not asked
// whether it grew since.
bool at_read_end(Platform& p, int h);
// From the file position of a read handle (a line's start), the first line whose text holds
// `text` (Shift-JIS, whole characters): found, the position at its start; none, the end
// reached; more, max_bytes or so searched and the position on at a line's start.
enum class FindStep : uint8_t { found, more, none };
FindStep find_line_with(Platform& p, int h, std::string_view text, size_t max_bytes);
bool delete_file(Platform& p, std::string_view path);
// Gives a file another name on its drive, replacing a file of that name: a file written
// whole under a temporary name takes the place of the old one in one step.
bool rename_file(Platform& p, std::string_view from, std::string_view to);
bool file_exists(Platform& p, std::string_view path);
bool find_first(Platform& p, std::string_view pattern, uint8_t attributes, FindEntry& entry);
bool find_next(Platform& p, FindEntry& entry);
// Gives back what find_first listed.
void end_find(Platform& p);

// Drive mapping set-up from CHAT_DRIVES and the working directory.
void setup_drives(Platform& p, std::string_view chat_drives, const std::string& host_cwd);

}  // namespace chat3
