// Function 30: the input line as a command on the plain console, with the chat's log, key
// strings, disk-error handler and screen put aside meanwhile and back afterwards.
#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../incoming/receiving_fixture.h"
#include "commands/file_view.h"
#include "commands/shell_command.h"
#include "disk/disk_errors.h"
#include "files/messages.h"
#include "screen/labels.h"
#include "screen/line_editor.h"

namespace chat3 {
namespace {

struct ShellCommand : ::testing::Test, ReceivingFixture {
  ShellCommand() {
    rs.paths.program_dir.assign("C:\\");
    rs.env.time_mode = 1;  // the log's opening and closing records
    open_log(rs.files.log, rs.disk, screen, false);
    install_key_strings(screen);
    install_disk_error_handler(rs.disk, rs.platform);
    rs.screen.editor.live.before_cursor.assign("echo hello");
    at(t.p, 3, 1);
    put_text(t.p, "the chat screen");
    t.machine.type("x", 5 * 60 * 1000);  // the key that ends the wait, five minutes on
  }
};

TEST_F(ShellCommand, StepsAroundTheCommandAndTheScreenComesBack) {
  const Grid before = t.p.console.grid;
  struct During {
    bool log_open, key_strings, handler;
    std::string console;
  } during{};
  t.machine.during_command = [&] {
    during = {rs.files.log.log_open, rs.screen.labels.key_strings_installed, rs.disk.installed,
              t.machine.stdout_output};
  };
  run_shell_command_function(rs.commands, rs.files, rs.disk, screen, rs.paths.environment_dir.view());

  ASSERT_EQ(t.machine.commands.size(), 1u);
  EXPECT_EQ(t.machine.commands[0], "/bin/sh|echo hello");
  EXPECT_FALSE(t.machine.command_saw_terminal[0]) << "the terminal was in its normal mode";
  EXPECT_FALSE(during.log_open);
  EXPECT_FALSE(during.key_strings) << "the special keys had their strings from before";
  EXPECT_FALSE(during.handler) << "the disk-error handler from before was in place";
  // Cleared and homed: the terminal's cursor may stand anywhere once the chat screen is left.
  EXPECT_EQ(during.console, "\x1b[2J\x1b[HC:>echo hello\r\n");
  EXPECT_EQ(t.machine.stdout_output, during.console + "\r\nなにかキーを押してください:");

  EXPECT_GE(t.machine.now, 5 * 60 * 1000) << "it waited for the key";
  EXPECT_TRUE(rs.files.log.log_open);
  EXPECT_TRUE(rs.screen.labels.key_strings_installed);
  EXPECT_TRUE(rs.disk.installed);
  EXPECT_TRUE(t.p.console.grid == before) << "all 25 rows as they were";
  EXPECT_EQ(input_line_text(screen).str(), "echo hello") << "the key was the wait's, the line kept";
  EXPECT_EQ(t.machine.line_output, "");
  close_log(rs.files.log, rs.disk, screen);
  // Opened, closed before the command, opened again after the key, closed here.
  const std::regex records(R"(\+--(\d\d):(\d\d):\d\d-->\r\n<--(\d\d):(\d\d):\d\d--\+\r\n)"
                           R"(\+--(\d\d):(\d\d):\d\d-->\r\n<--\d\d:\d\d:\d\d--\+\r\n)");
  std::smatch m;
  const std::string log = today_log();
  ASSERT_TRUE(std::regex_match(log, m, records)) << log;
  const auto minutes = [&](int i) { return std::stoi(m[i]) * 60 + std::stoi(m[i + 1]); };
  EXPECT_EQ(minutes(5) - minutes(3), 5) << "the records surround the time spent in the command";
}

// CHAT.MES is on the disk while the command runs, and what the command did to the selection
// file and to CHAT.MES is in the lists afterwards; a file it left alone is not read again.
TEST_F(ShellCommand, MessagesAreSavedBeforeAndTheListsReadAgainAfter) {
  rs.paths.environment_dir.assign("C:\\");
  rs.env.selection_file.assign("C:\\CHAT.SEL");
  const auto set_time = [&](const char* name, time_t when) {
    const utimbuf times{when, when};
    ASSERT_EQ(utime(t.host(name).c_str(), &times), 0);
  };
  const auto entries = [](const auto& list) {
    std::vector<std::string> v;
    for (int i = 0; i < list.count; ++i) v.push_back(list.entries[i].str());
    return v;
  };
  const time_t edited_at = 1'780'000'000;  // a time well apart from the files' own

  struct Case {
    const char* name;
    bool command_edits;
    std::vector<std::string> selection_after, messages_after;
    int message_cursor_after;
  } cases[] = {
      {"edited by the command", true, {"two", "three"}, {"first", "second", "added"}, 3},
      // The stamp taken when CHAT.MES was saved matches: the cursor stays where the user left it.
      {"left alone", false, {"one"}, {"first", "second"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.write_host_file("CHAT.SEL", "one\r\n");
    rs.files.selection = {};
    load_selection_file(rs.files, rs.disk, screen);
    rs.files.messages = {};
    for (const char* m : {"first", "second"}) add_entry(rs.files.messages, EntryText(m));
    rs.files.messages.last_choice = 1;  // the user picked the first one last
    std::string saved = "(none)";
    t.machine.during_command = [&] {
      saved = t.read_host_file("CHAT.MES");
      if (!c.command_edits) return;
      t.write_host_file("CHAT.SEL", "two\r\nthree\r\n");
      set_time("CHAT.SEL", edited_at);
      t.write_host_file("CHAT.MES", "first\r\nsecond\r\nadded\r\n");
      set_time("CHAT.MES", edited_at);
    };
    t.machine.type("x", t.machine.now + 1000);
    run_shell_command_function(rs.commands, rs.files, rs.disk, screen, rs.paths.environment_dir.view());

    EXPECT_EQ(saved, "first\r\nsecond\r\n") << "the messages were written before the command";
    EXPECT_EQ(entries(rs.files.selection), c.selection_after);
    EXPECT_EQ(entries(rs.files.messages), c.messages_after);
    EXPECT_EQ(rs.files.messages.last_choice, c.message_cursor_after);
  }
}

// A disk error that abandons the command, in writing CHAT.MES before it or in reading it
// again after it, leaves the log open as it was.
TEST_F(ShellCommand, ADiskErrorAroundTheCommandLeavesTheLogOpen) {
  std::filesystem::create_directories(t.host("ro"));
  std::filesystem::create_directories(t.host("gone"));
  setup_drives(t.p, "C=" + t.root + ",R=" + t.host("ro") + ":ro,G=" + t.host("gone"), t.root);
  rs.env.selection_file.assign("C:\\CHAT.SEL");
  t.write_host_file("CHAT.SEL", "one\r\n");
  rs.disk.restart_ready = true;
  struct Case {
    const char* name;
    const char* environment_dir;
    bool drive_goes_away;  // while the command runs
    size_t commands_run;
  } cases[] = {
      {"CHAT.MES on a write-protected drive", "R:\\", false, 0},
      {"the drive of CHAT.MES gone during the command", "G:\\", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!rs.files.log.log_open) open_log(rs.files.log, rs.disk, screen, false);  // each case from an open log
    rs.paths.environment_dir.assign(c.environment_dir);
    rs.files.messages = {};
    add_entry(rs.files.messages, EntryText("kept"));
    t.machine.commands.clear();
    t.machine.during_command = [&] {
      if (c.drive_goes_away) std::filesystem::remove_all(t.host("gone"));
    };
    t.machine.type("x", t.machine.now + 1000);
    EXPECT_THROW(run_shell_command_function(rs.commands, rs.files, rs.disk, screen, rs.paths.environment_dir.view()), DiskErrorRestart);
    EXPECT_EQ(t.machine.commands.size(), c.commands_run);
    EXPECT_TRUE(rs.files.log.log_open) << "the log goes on";
    EXPECT_TRUE(rs.screen.labels.key_strings_installed);
    EXPECT_TRUE(rs.disk.installed);
    clear_disk_error(rs.disk);
    clear_error(t.p);
  }
}

TEST_F(ShellCommand, AnOpenFileViewIsClosedAndDoesNotComeBack) {
  t.write_host_file("CHAT3.HLP", "help\r\n");
  help_function(rs.commands, screen, rs.paths.program_dir.view());
  rs.commands.reopen_chooser = true;  // as if it had come from the chooser
  ASSERT_EQ(rs.screen.view_mode, ViewMode::file_view);
  ViewMode during = ViewMode::file_view;
  t.machine.during_command = [&] { during = rs.screen.view_mode; };
  run_shell_command_function(rs.commands, rs.files, rs.disk, screen, rs.paths.environment_dir.view());
  EXPECT_EQ(during, ViewMode::none);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(rs.commands.view_file, -1);
  EXPECT_FALSE(rs.commands.reopen_chooser);
  EXPECT_EQ(row_bytes(t.p, 15).find(" file "), std::string::npos) << "the view's edge is gone";
}

TEST_F(ShellCommand, NoInterpreterIsToldOnTheConsole) {
  t.machine.has_bin_sh = false;
  run_shell_command_function(rs.commands, rs.files, rs.disk, screen, rs.paths.environment_dir.view());
  EXPECT_TRUE(t.machine.commands.empty());
  EXPECT_NE(t.machine.stdout_output.find("が有りません。"), std::string::npos) << t.machine.stdout_output;
  EXPECT_FALSE(error_pending(t.p));
}

}  // namespace
}  // namespace chat3
