// The test machine: scripted keys and line bytes, a virtual clock that jumps ahead
// whenever the program waits, recorded output, and the host file system (the test's
// temporary directory) behind injected file faults.
#pragma once
#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace chat3 {

// The program waited with nothing scripted and no deadline: it would hang for ever.
struct WaitsForever : std::runtime_error {
  WaitsForever() : std::runtime_error("the program waits with nothing left to happen") {}
};

// The machine's file operations a fault can strike. An open is `create` when it empties or
// must make the file, `open_write` when it writes otherwise, else `open_read`; `status` is
// any of the three status operations.
enum class FileOp {
  open_read, open_write, create, read, write, close, seek, truncate, status, access, real_path, remove, rename,
  list, make_dir, sync, permissions,
};

// The bytes an xterm sends for a special key with modifiers; empty for EXEC, which no
// terminal key gives.
std::string xterm_key_bytes(int special_key, uint8_t mods = 0);

class FakeMachine : public Machine {
 public:
  struct Timed {
    int64_t at_ms;
    std::string bytes;
  };
  struct Fault {
    FileOp op;
    std::string path_part;  // the host path contains this (a rename: either path)
    int error;              // errno
    int after = 0;          // operations that still succeed first
  };

  // Script.
  int64_t now = 0;
  LocalTime start_time{2026, 10, 9, 6, 21, 0, 0};  // local time at now == 0
  std::deque<Timed> keys;        // terminal input
  std::deque<Timed> line_input;  // bytes from the service
  std::deque<std::pair<int64_t, unsigned>> signals;
  TerminalSize size{25, 80};
  TerminalCaps caps{};
  bool has_terminal = true;
  bool inherited = false;
  LineOpenResult open_result = LineOpenResult::ok;
  LineOpenFailure open_failure;  // what line_open_failure answers after a failed open
  // A line to a service over the network: how its connection ends, and when (-1 never).
  LineConnect connect_outcome = LineConnect::connected;
  int64_t connect_done_at_ms = 0;
  bool line_is_dead = false;
  LineExit command_exit;  // how an exec: line's command ended
  int64_t line_dies_at_ms = -1;  // the line goes away at this time (-1 never)
  int line_write_room = 1 << 30;  // bytes the line takes before it blocks
  int terminal_write_room = 1 << 30;
  // Virtual time each line read that brings bytes takes: with it a scripted burst is a line
  // faster than the program, which never lets it wait.
  int64_t line_read_ms = 0;
  std::map<std::string, std::string> env;
  std::string exe_path = "/chat/CHAT3";
  std::string cwd = "/chat";
  std::vector<Fault> faults;
  size_t free_memory = 600 * 1024;
  int command_status = 0;
  bool has_bin_sh = true;  // other programs exist when env holds "EXISTS:<path>"
  std::function<void()> during_command;  // called while a command runs, to look at the program then
  // Called at the start of every wait, to look at the program between two steps or to add
  // to the script as the run goes on.
  std::function<void()> on_wait;
  std::function<void()> on_key_bytes;    // called when a terminal read brings bytes
  // Virtual time the program may wait with nothing left in the script before the wait
  // counts as waiting for ever.
  int64_t idle_limit_ms = 60 * 60 * 1000;

  // Recorded.
  std::string terminal_output;
  std::vector<int64_t> terminal_write_times;  // `now` of each write that took bytes
  std::string stdout_output;
  std::string stderr_output;
  std::string line_output;
  std::vector<LineOpenRequest> opens;
  std::vector<std::string> connects;  // "host|port"
  std::vector<std::string> execs;     // the commands started as the line
  bool connecting = false;            // a connection is being made
  int closes = 0;
  std::vector<std::string> commands;  // "interpreter|text"
  std::vector<std::string> command_directories;  // the host directory each command starts in
  std::vector<std::string> detached;
  std::vector<std::vector<std::string>> notifiers;  // argv of each notify command started
  bool notifier_busy = false;  // script: the last notify command still runs
  bool title_kept = false, focus_reports = false;  // what terminal_attention asked
  std::vector<bool> command_saw_terminal;  // the terminal was still raw while the command ran
  bool terminal_running = false;
  bool mouse_reporting = false;  // the terminal would report the mouse
  int waits = 0;
  std::map<std::string, int> write_opens;  // host path -> the opens of it for writing that succeeded
  // The deadline of each wait (< 0 none), kept only while asked for: a long run would grow it.
  bool record_wait_deadlines = false;
  std::vector<int64_t> wait_deadlines;
  // Reads of the terminal and the line, and those of a descriptor the last wait did not
  // report readable (or that a read since had found empty or short, so drained).
  int terminal_reads = 0, line_reads = 0;
  int unreported_reads = 0;
  int local_time_reads = 0;
  int64_t file_bytes_read = 0;  // by file_read, from every file
  int directory_lists = 0;       // list_directory calls

  void type(std::string bytes, int64_t after_ms = 0) { keys.push_back({now + after_ms, std::move(bytes)}); }
  // A special key (SpecialKey) with modifiers (KeyMods), sent as an xterm sends it;
  // PF11-PF20 come as Shift+F1-F10.
  void press(int special_key, uint8_t mods = 0, int64_t after_ms = 0) {
    type(xterm_key_bytes(special_key, mods), after_ms);
  }
  void receive(std::string bytes, int64_t after_ms = 0) { line_input.push_back({now + after_ms, std::move(bytes)}); }
  void signal(unsigned sig, int64_t after_ms = 0) { signals.push_back({now + after_ms, sig}); }
  void fail(FileOp op, std::string path_part, int error, int after = 0) {
    faults.push_back({op, std::move(path_part), error, after});
  }

  // Virtual time each read of the clock adds: work between two reads takes that long.
  int64_t clock_step_ms = 0;
  int64_t monotonic_ms() override { return now += clock_step_ms; }
  LocalTime local_time() override;
  void wait(WaitSet& set) override;
  unsigned take_signals() override;

  bool terminal_start() override { terminal_running = has_terminal; return has_terminal; }
  void terminal_stop() override { terminal_running = false; }
  void terminal_suspend() override { terminal_running = false; }
  void terminal_resume() override { terminal_running = true; }
  TerminalCaps terminal_caps() override { return caps; }
  TerminalSize terminal_size() override { return size; }
  int read_terminal(uint8_t* buf, int cap) override;
  int write_terminal(const uint8_t* buf, int n) override;
  void terminal_mouse(bool on) override { mouse_reporting = on; }
  void terminal_attention(bool keep_title, bool focus) override {
    title_kept = keep_title;
    focus_reports = focus;
  }
  void write_stdout(std::string_view bytes) override { stdout_output.append(bytes); }
  void write_stderr(std::string_view bytes) override { stderr_output.append(bytes); }

  bool line_inherited() override { return inherited; }
  LineOpenResult line_open(const LineOpenRequest& req) override { opens.push_back(req); return open_result; }
  LineOpenFailure line_open_failure() override {
    return open_result == LineOpenResult::ok ? LineOpenFailure{} : open_failure;
  }
  int line_read(uint8_t* buf, int cap) override;
  int line_write(const uint8_t* buf, int n) override;
  void line_close() override {
    ++closes;
    connecting = false;
  }
  LineConnect line_connect(const std::string& host, const std::string& port) override {
    connects.push_back(host + "|" + port);
    connecting = true;
    return line_connect_state();
  }
  LineOpenResult line_exec(const std::string& command) override {
    execs.push_back(command);
    return open_result;
  }
  LineExit line_exit() override { return command_exit; }
  LineConnect line_connect_state() override {
    if (!connecting) return connect_outcome;
    if (!connect_done()) return LineConnect::connecting;
    connecting = false;
    return connect_outcome;
  }

  int run_command(const std::string& interpreter, const std::string& text, const std::string& directory) override {
    commands.push_back(interpreter + "|" + text);
    command_directories.push_back(directory);
    command_saw_terminal.push_back(terminal_running);
    if (during_command) during_command();
    return command_status;
  }
  void run_detached(const std::string& shell_text) override { detached.push_back(shell_text); }
  bool run_notifier(const std::vector<std::string>& argv) override {
    if (notifier_busy) return false;
    notifiers.push_back(argv);
    return true;
  }
  bool getenv(const char* name, std::string& value) override;
  bool program_exists(const std::string& path) override {
    return (path == "/bin/sh" && has_bin_sh) || env.count("EXISTS:" + path);
  }
  std::string executable_path() override { return exe_path; }
  std::string working_directory() override { return cwd; }
  size_t memory_free() override { return free_memory; }

  int file_open(const std::string& path, unsigned flags) override;
  int file_read(int handle, void* buf, int n) override;
  int file_write(int handle, const void* buf, int n) override;
  int file_close(int handle) override;
  int64_t file_seek(int handle, int64_t offset, SeekFrom from) override;
  int file_truncate(int handle, int64_t length) override;
  int file_sync(int handle) override;
  int file_set_permissions(int handle, unsigned permissions) override;
  int file_status(int handle, FileInfo& info) override;
  int path_status(const std::string& path, FileInfo& info) override;
  int link_status(const std::string& path, FileInfo& info) override;
  int path_access(const std::string& path, unsigned access) override;
  int real_path(const std::string& path, std::string& real) override;
  int remove_file(const std::string& path) override;
  int rename_path(const std::string& from, const std::string& to) override;
  int list_directory(const std::string& path, std::vector<std::string>& names) override;
  int make_directory(const std::string& path, unsigned permissions) override;

  // Files the program holds open now.
  size_t open_file_count() const { return open_paths_.size(); }

 private:
  std::map<int, std::string> open_paths_;  // handle -> the host path it was opened with
  // The errno of the first fault that strikes op on one of the paths, or 0.
  int fault(FileOp op, const std::string& path, const std::string& other_path = {});
  int handle_fault(FileOp op, int handle);

  int64_t idle_since = -1;
  bool terminal_reported = false, line_reported = false;  // readable as the last wait said
  bool key_ready() const { return !keys.empty() && keys.front().at_ms <= now; }
  bool line_gone() const { return line_is_dead || (line_dies_at_ms >= 0 && now >= line_dies_at_ms); }
  bool line_ready() const { return !line_input.empty() && line_input.front().at_ms <= now; }
  bool connect_done() const { return connect_done_at_ms >= 0 && now >= connect_done_at_ms; }
};

}  // namespace chat3
