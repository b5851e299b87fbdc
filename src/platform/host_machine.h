// The real machine: the controlling terminal (/dev/tty, so that standard input and output
// stay free for a parent's line), the serial line device, processes, the clocks, signals.
#pragma once
#include <termios.h>

#include <string>

#include "platform/host_line.h"
#include "platform/machine.h"

namespace chat3 {

class HostMachine final : public Machine {
 public:
  // Installs the signal handling (a self-pipe) and the safety net that puts the terminal
  // back on every way out: exit, an escaped exception, a crash.
  HostMachine();
  ~HostMachine() override;
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  int64_t monotonic_ms() override;
  LocalTime local_time() override;
  void wait(WaitSet& set) override;
  unsigned take_signals() override;

  bool terminal_start() override;
  void terminal_stop() override;
  void terminal_suspend() override;
  // Raw mode again at once; the program's screen comes back with the next frame written,
  // so that until then the terminal keeps showing what a command left there.
  void terminal_resume() override;
  TerminalCaps terminal_caps() override { return caps_; }
  TerminalSize terminal_size() override;
  int read_terminal(uint8_t* buf, int cap) override;
  int write_terminal(const uint8_t* buf, int n) override;
  void terminal_mouse(bool on) override;
  void terminal_attention(bool keep_title, bool focus) override;
  void write_stdout(std::string_view bytes) override;
  void write_stderr(std::string_view bytes) override;

  bool line_inherited() override { return line_.inherited(); }
  LineOpenResult line_open(const LineOpenRequest& req) override { return line_.open(req); }
  LineOpenFailure line_open_failure() override { return line_.failure(); }
  int line_read(uint8_t* buf, int cap) override { return line_.read(buf, cap); }
  int line_write(const uint8_t* buf, int n) override { return line_.write(buf, n); }
  void line_close() override { line_.close(); }
  LineConnect line_connect(const std::string& host, const std::string& port) override {
    return line_.connect(host, port);
  }
  LineConnect line_connect_state() override { return line_.connect_state(); }
  LineOpenResult line_exec(const std::string& command) override { return line_.exec(command); }
  LineExit line_exit() override { return line_.exit(); }

  int run_command(const std::string& interpreter, const std::string& text, const std::string& directory) override;
  void run_detached(const std::string& shell_text) override;
  bool run_notifier(const std::vector<std::string>& argv) override;
  bool getenv(const char* name, std::string& value) override;
  bool program_exists(const std::string& path) override;
  std::string executable_path() override;
  std::string working_directory() override;

  // The file system (host_files.cpp).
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

 private:
  void find_caps();
  void query_kitty();
  void make_raw();
  void enter_screen();  // alternate screen, mouse reporting, key reporting
  void leave_screen();
  void arm_safety_net();
  std::string leaving_bytes() const;  // what undoes the screen and the modes the terminal was given
  bool send(std::string_view bytes);  // control sequences: waits briefly for a slow terminal
  enum class JobSignal { none, stop, resume };
  unsigned read_signals(JobSignal& last);  // bits of the other signals; last stop or continue
  unsigned stop_for_job_control();
  void after_continue();  // raw mode again and the screen with the next frame

  void write_outside_line(int fd, bool fd_is_line, std::string_view bytes);

  HostLine line_;
  int tty_ = -1;
  struct termios saved_ {};
  TerminalCaps caps_{};
  bool kitty_wanted_ = false;
  bool mouse_wanted_ = false;  // the program uses the mouse: report it while on the screen
  bool focus_wanted_ = false;  // report focus while on the screen
  bool title_kept_ = false;    // the terminal keeps the title it had: pop it on the way out
  int notifier_pid_ = -1;      // the notify command started last, until it is reaped
  bool started_ = false;
  bool suspended_ = false;   // cooked mode on the terminal's own screen
  bool on_screen_ = false;   // the alternate screen and its modes are on
  bool screen_pending_ = false;  // raw mode is back, the screen returns with the next frame
  bool gone_ = false;        // the terminal hung up
  bool stdout_is_line_ = false;  // the parent's line is our standard output
  std::string early_input_;  // keys typed while the terminal was being asked about itself
};

}  // namespace chat3
