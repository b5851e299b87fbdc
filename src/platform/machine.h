// The one seam to the machine. The host implementation talks to the real terminal, tty,
// file system and processes; the test implementation scripts them. Everything the
// services do on top of these raw operations is shared code.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chat3 {

struct LocalTime {
  int year = 1991, month = 1, day = 1, weekday = 1;  // weekday 1 (Sunday) to 7
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;  // into the second: when the next one begins
};

struct TerminalSize {
  int rows = 25, cols = 80;
};

// What the terminal can do, found out once it is started.
struct TerminalCaps {
  bool synchronized_output = false;  // DEC mode 2026
  bool mouse = false;                // xterm SGR mouse reporting
  bool bracketed_paste = false;      // DEC mode 2004: a paste comes marked
  bool kitty_keyboard = false;       // press/release of modifiers reported
  bool ambiguous_wide = false;       // ambiguous East Asian glyphs take two cells
  bool sjis_codeset = false;         // the terminal takes Shift-JIS unchanged
};

// What one blocking wait watches. It returns as soon as any of them may be ready,
// a signal arrived, or the deadline (monotonic ms; < 0 none) has passed. A deadline already
// passed only looks. The wait fills in what it found: a descriptor it reports readable may
// be read without blocking (a hung-up one counts, its read tells).
struct WaitSet {
  int64_t deadline_ms = -1;
  bool terminal_in = true;
  bool terminal_out = false;
  bool line_in = false;
  bool line_out = false;
  // Found by the wait; false for what it did not watch.
  bool terminal_in_ready = false;
  bool terminal_out_ready = false;
  bool line_in_ready = false;
  bool line_out_ready = false;
  bool signalled = false;  // take_signals has something
};

enum Signal : unsigned {
  SIGNAL_TERMINATE = 1,  // SIGTERM
  SIGNAL_HANGUP = 2,     // SIGHUP
  SIGNAL_BREAK = 4,      // SIGINT: Ctrl-Break
  SIGNAL_STOP = 8,       // SIGTSTP
  SIGNAL_CONTINUE = 16,  // SIGCONT
  SIGNAL_RESIZE = 32,    // SIGWINCH
};

struct LineOpenRequest {
  std::string device;  // host path of the tty
  int speed = 9600;    // bits per second
  bool keep_parameters = false;
};

enum class LineOpenResult { ok, cannot_open, not_a_tty, busy };

// A line refused for what it is rather than for an error of the system.
enum class LineRefusal {
  none,
  own_terminal,   // the terminal the program itself runs on: its keys would be taken as the line
  not_a_number,   // CHAT_LINE_FD holds no descriptor number
};

// Why an open of the line failed, as far as the host can tell.
struct LineOpenFailure {
  int error = 0;            // errno of the step that failed (ENOENT, EACCES, EBUSY, ENOTTY ...); 0 none
  std::string device;       // as asked for
  std::string group;        // the group that owns the device, when it could be read
  int holder_pid = 0;       // the program that holds the device, from its lock file; 0 unknown
  std::string system_text;  // the system's own words for the error, in ASCII
  LineRefusal refusal = LineRefusal::none;
};
// How a line to a service over the network stands.
enum class LineConnect { connecting, connected, no_such_host, refused, unreachable, failed };

// How the command of an exec: line ended.
struct LineExit {
  bool known = false;      // it has ended and was reaped
  bool signalled = false;  // ended by a signal: `code` is its number
  int code = 0;
};

// How a file is opened (bits). Without FILE_WRITE it is read only.
enum FileOpenFlags : unsigned {
  FILE_WRITE = 1,      // write only; with FILE_READ read and write
  FILE_READ = 2,
  FILE_CREATE = 4,     // made when missing
  FILE_TRUNCATE = 8,   // emptied when it exists
  FILE_EXCLUSIVE = 16, // with FILE_CREATE: fails when it exists
  FILE_APPEND = 32,    // every write goes to the end, as the file is then
  FILE_NO_FOLLOW = 64, // a link in the last place of the path is refused (ELOOP)
  FILE_PRIVATE = 128,  // made for its owner alone (0600) instead of 0666 less the umask
};

enum class SeekFrom { start, current, end };

enum class FileKind { regular, directory, other /* devices, pipes, sockets */ };

struct FileInfo {
  FileKind kind = FileKind::other;
  int64_t size = 0;
  int64_t modified = 0;      // seconds since the epoch
  unsigned permissions = 0;  // the host's rwx bits (0777)
};

// What path_access asks (bits); 0 only whether the path exists.
enum FileAccess : unsigned { ACCESS_EXECUTE = 1, ACCESS_WRITE = 2, ACCESS_READ = 4 };

class Machine {
 public:
  virtual ~Machine() = default;

  // Clock.
  virtual int64_t monotonic_ms() = 0;
  virtual LocalTime local_time() = 0;

  // The one place the program blocks; fills in the results of `set`.
  virtual void wait(WaitSet& set) = 0;
  // Signals (bits of Signal) that arrived since the last call.
  virtual unsigned take_signals() = 0;

  // Terminal. start: raw mode and alternate screen (false when there is no terminal);
  // stop restores everything start changed. suspend/resume hand it back for a while.
  virtual bool terminal_start() = 0;
  virtual void terminal_stop() = 0;
  virtual void terminal_suspend() = 0;
  virtual void terminal_resume() = 0;
  virtual TerminalCaps terminal_caps() = 0;
  virtual TerminalSize terminal_size() = 0;
  // Non-blocking: bytes read (0 none, -1 the terminal is gone), bytes accepted.
  virtual int read_terminal(uint8_t* buf, int cap) = 0;
  virtual int write_terminal(const uint8_t* buf, int n) = 0;
  // Mouse reporting on or off (off from the start); called between frames only.
  virtual void terminal_mouse(bool on) = 0;
  // keep_title: the terminal keeps its title (CSI 22;0 t) to be put back at every way out, the
  // program then sets its own. focus: the terminal reports focus while the screen is up.
  virtual void terminal_attention(bool keep_title, bool focus) { (void)keep_title, (void)focus; }

  // The process's standard output (or the terminal when stdout is the parent's line).
  virtual void write_stdout(std::string_view bytes) = 0;
  // The process's standard error, the same way.
  virtual void write_stderr(std::string_view bytes) = 0;

  // Serial line. inherited: the parent handed its connection over.
  virtual bool line_inherited() = 0;
  virtual LineOpenResult line_open(const LineOpenRequest& req) = 0;
  // Why the last line_open failed; error 0 when it did not, or when nothing is known.
  virtual LineOpenFailure line_open_failure() { return {}; }
  // Non-blocking: bytes moved, 0 none, -1 the line is dead.
  virtual int line_read(uint8_t* buf, int cap) = 0;
  virtual int line_write(const uint8_t* buf, int n) = 0;
  // Puts back what open changed (speed and HUPCL excepted); drains at most about 1 s.
  // A connection is closed, or given up while it is still being made.
  virtual void line_close() = 0;
  // The line as a TCP connection to host:port: starts connecting and returns at once.
  // line_connect_state follows it without waiting; while it connects the wait's line_out
  // watches it.
  virtual LineConnect line_connect(const std::string& host, const std::string& port) = 0;
  virtual LineConnect line_connect_state() = 0;
  // The line as a command (/bin/sh -c) on a pty of its own: started now, its failure told as
  // line_open's. line_close ends a command still running. line_exit: how it ended, once the
  // line is dead.
  virtual LineOpenResult line_exec(const std::string& command) = 0;
  virtual LineExit line_exit() = 0;

  // Processes. run_command: interpreter -c text with the terminal suspended, the exit status.
  // run_detached: a shell command with no terminal, not waited for long (FEP commands).
  // `directory`: the host directory the command starts in; empty: the program's own.
  virtual int run_command(const std::string& interpreter, const std::string& text,
                          const std::string& directory) = 0;
  virtual void run_detached(const std::string& shell_text) = 0;
  // argv run as it stands (no shell), detached, no terminal, descriptors 0-2 on /dev/null:
  // false while the one started last still runs, or when it cannot start.
  virtual bool run_notifier(const std::vector<std::string>& argv) { (void)argv; return false; }
  virtual bool getenv(const char* name, std::string& value) = 0;
  virtual bool program_exists(const std::string& path) = 0;

  // Host path of the running binary.
  virtual std::string executable_path() = 0;
  virtual std::string working_directory() = 0;

  // Host file system, by host paths. Every result < 0 is -errno; a handle is >= 0.
  virtual int file_open(const std::string& path, unsigned flags) = 0;
  virtual int file_read(int handle, void* buf, int n) = 0;  // bytes read, 0 at the end
  virtual int file_write(int handle, const void* buf, int n) = 0;
  virtual int file_close(int handle) = 0;  // the handle is gone even when this fails
  virtual int64_t file_seek(int handle, int64_t offset, SeekFrom from) = 0;  // the new position
  virtual int file_truncate(int handle, int64_t length) = 0;
  virtual int file_sync(int handle) = 0;  // on the disk before this returns
  virtual int file_set_permissions(int handle, unsigned permissions) = 0;  // the rwx bits
  virtual int file_status(int handle, FileInfo& info) = 0;
  virtual int path_status(const std::string& path, FileInfo& info) = 0;  // through links
  virtual int link_status(const std::string& path, FileInfo& info) = 0;  // a link itself
  virtual int path_access(const std::string& path, unsigned access) = 0;
  // The absolute path with every link and "." or ".." resolved.
  virtual int real_path(const std::string& path, std::string& real) = 0;
  virtual int remove_file(const std::string& path) = 0;
  virtual int rename_path(const std::string& from, const std::string& to) = 0;  // replaces `to`
  // The names in a directory, "." and ".." left out, in no particular order.
  virtual int list_directory(const std::string& path, std::vector<std::string>& names) = 0;
  // permissions: the rwx bits asked for, less the umask.
  virtual int make_directory(const std::string& path, unsigned permissions) = 0;

  // Bytes of memory the program may still reserve.
  virtual size_t memory_free() { return SIZE_MAX; }
};

}  // namespace chat3
