/*
 * Drives the program from its command tail to its exit on a simulated machine and checks what is
 * left behind: exit code, standard output, screen, settings file, directory and line. Tests of a
 * complete run first queue keys, signals or faults at virtual times and then call run(), which
 * goes through run_program. Tests that look at the state between start and exit call t.start() and
 * then start_run, followed by finish_run where the exit matters. Settings pass from one run to the
 * next through CHAT.ENV, and some tests build further TestSystem objects for runs that must begin
 * with fresh state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "app/program.h"
#include "attention/attention.h"
#include "disk/disk_errors.h"
#include "disk/program_dirs.h"
#include "platform/charset.h"
#include "screen/popups.h"
#include "app/run_state.h"
#include "settings/environment.h"
#include "support/helpers.h"
#include "support/test_system.h"
#include "usage_expected.h"

namespace chat3 {
namespace {

// A program directory (the temporary C:\) holding CHAT3.KEY; the platform not started yet.
struct StartupTest : ::testing::Test {
  TestSystem t{false};
  // References into t, so what a run changes is seen through rs and p without copying; t must stay
  // declared before them.
  RunState& rs = t.rs;
  Platform& p = t.p;

  // An empty key file would make later tests fail for a reason of its own, so the fixture stops
  // here if the shipped one cannot be read.
  void SetUp() override {
    const std::string keys = shipped_data_file("CHAT3.KEY");
    ASSERT_FALSE(keys.empty());
    t.write_host_file("CHAT3.KEY", keys);
  }
  // Takes the options in UTF-8, stores them as Shift-JIS and returns the exit code. Whatever the
  // machine must deliver during the run has to be queued before this call, which comes back only
  // when the run is over.
  int run(std::string_view tail_utf8) {
    rs.command_tail.assign(sj(tail_utf8));
    return run_program(rs, t.machine);
  }
  // Standard output piles up over the runs of one machine, so a test that loops clears it before
  // each run.
  std::string stdout_text() const { return t.machine.stdout_output; }
};

TEST_F(StartupTest, UsageIsPrintedWithoutTouchingScreenOrFiles) {
  // The second tail puts an ordinary option before the "?", which must still win over it.
  for (const char* tail : {"/?", "/T3 ?"}) {
    t.machine.stdout_output.clear();
    EXPECT_EQ(run(tail), 0) << tail;
    EXPECT_EQ(stdout_text(), USAGE);
    EXPECT_TRUE(t.machine.terminal_output.empty());
    EXPECT_FALSE(t.machine.terminal_running);
    // The key file from SetUp is the only file, so the run created neither settings nor a log.
    EXPECT_EQ(files_in_root(t), std::vector<std::string>{"CHAT3.KEY"});
    // The same RunState goes through run_program again in the next pass, which must not begin with
    // the machine of this one still attached.
    rs.platform.machine = nullptr;
  }
}

TEST_F(StartupTest, HelpAndVersionExitZeroWithoutTouchingScreenOrFiles) {
  const struct {
    const char* tail;
    // The help text is built as Shift-JIS and depends on the directories found for this machine,
    // so the expected text is computed here and converted to the UTF-8 of standard output.
    std::string expected;
  } cases[] = {{"--help", sjis_to_utf8(help_text(find_host_dirs(t.machine)))},
               {"/T3 -h", sjis_to_utf8(help_text(find_host_dirs(t.machine)))},
               {"--version", version_text()},
               {"--help ?", USAGE}};  // a last "?" still asks for the usage text alone
  for (const auto& c : cases) {
    t.machine.stdout_output.clear();
    EXPECT_EQ(run(c.tail), 0) << c.tail;
    EXPECT_EQ(stdout_text(), c.expected) << c.tail;
    EXPECT_TRUE(t.machine.terminal_output.empty());
    EXPECT_FALSE(t.machine.terminal_running);
    EXPECT_EQ(files_in_root(t), std::vector<std::string>{"CHAT3.KEY"});
    rs.platform.machine = nullptr;
  }
}

TEST_F(StartupTest, ABadOptionEndsBeforeAnySettingsFileIsTouched) {
  // A recognisable filling of the size a saved settings file has: any rewrite would show in the
  // comparison at the end.
  t.write_host_file("CHAT.ENV", std::string(512, '\x01'));
  // Faults that never strike but count every operation on the settings files.
  for (FileOp op : {FileOp::open_read, FileOp::open_write, FileOp::create, FileOp::read, FileOp::write})
    t.machine.fail(op, "CHAT.", EIO, 1000);
  EXPECT_EQ(run("/T1 /B800"), 1);
  EXPECT_EQ(stdout_text(), "/B800：パラメータが異常です。\r\n\a");
  // Each count is still the 1000 it was set to, so no counted operation took place. The key file
  // does not disturb this: "CHAT3.KEY" does not contain "CHAT.".
  for (const auto& f : t.machine.faults) EXPECT_EQ(f.after, 1000);
  EXPECT_EQ(t.read_host_file("CHAT.ENV"), std::string(512, '\x01'));
  EXPECT_FALSE(t.machine.terminal_running);
}

TEST_F(StartupTest, WithoutTheKeyFileTheRunEndsAndSavesNothing) {
  std::filesystem::remove(t.host("CHAT3.KEY"));
  EXPECT_EQ(run("/F /I2"), 1);
  EXPECT_EQ(stdout_text(), "キー定義ファイルが有りません。\r\n\a");
  // The options alone would have led to a saved file at a normal exit; a run that fails to start
  // must not leave one.
  EXPECT_FALSE(t.host_file_exists("CHAT.ENV"));
  EXPECT_FALSE(t.machine.terminal_running);
}

TEST_F(StartupTest, NoMemoryForTheScreenSaveIsFatalAndSavesNothing) {
  // Too little for the copy of the screen, so the start fails with exit code 1 before any settings
  // are saved.
  t.machine.free_memory = 1000;
  EXPECT_EQ(run("/F /I1"), 1);
  EXPECT_EQ(stdout_text(), "メモリ不足で起動できません。\r\n\a");
  EXPECT_FALSE(t.host_file_exists("CHAT.ENV"));
}

TEST_F(StartupTest, TheStartUpScreenAfterAReset) {
  t.machine.env["CHAT_PORT2"] = "/dev/fake-port2";  // a port that "/F" must leave alone
  t.start();
  rs.command_tail.assign("/F /I2");
  start_run(rs, t.machine);
  // Title: the banner in reverse cyan on row 6 from column 20, the second line green at 21.
  EXPECT_EQ(row_bytes(p, 6).substr(19, 40), sj("　おしゃべりしましょ　縁台会９１(丙)改  "));
  for (int c = 20; c <= 59; ++c) EXPECT_EQ(t.attr(6, c), 0x30) << c;
  EXPECT_EQ(t.attr(7, 21), 0x02);
  EXPECT_NE(t.row(7).substr(20).find_first_not_of(' '), std::string::npos);
  // The framed window around rows 5 to 8, columns 19 to 60.
  EXPECT_NE(cell_at(p, 4, 18).ch, ' ');
  // The two corners checked lie one cell outside the window: row 4, column 18 and row 9, column
  // 61.
  EXPECT_NE(cell_at(p, 9, 61).ch, ' ');
  EXPECT_EQ(t.row(21).substr(0, 16), "backscroll = 200");
  // Looked for in everything sent to the terminal, since the message need not be on a row any more
  // when start_run returns.
  EXPECT_NE(t.machine.terminal_output.find("環境を初期化しました"), std::string::npos);
  EXPECT_EQ(rs.screen.popups.status_depth, 0);
  EXPECT_TRUE(p.console.hw_visible);
  EXPECT_TRUE(rs.line.offline);
  // The chosen port has a device in CHAT_PORT2, so the empty list shows that "/F" kept the line
  // closed, not that there was nothing to open.
  EXPECT_TRUE(t.machine.opens.empty());
  EXPECT_EQ(rs.paths.program_dir.str(), "C:\\");
  EXPECT_EQ(rs.paths.environment_dir.str(), "C:\\");
  // The option counts ports from one and the field from zero: "/I2" gives 1.
  EXPECT_EQ(rs.env.port, 1);
  EXPECT_EQ(rs.env.current_pattern.view(), "[::]");
  EXPECT_EQ(rs.env.selection_file.view(), "C:\\CHAT.SEL");
  EXPECT_FALSE(t.host_file_exists("CHAT.ENV"));  // written at exit only

  finish_run(rs);
  EXPECT_EQ(t.read_host_file("CHAT.ENV").size(), 512u);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(cursor(p), std::make_pair(1, 1));
}

// A notice setting that names no way is said at the start, its bytes spelt out, not taken
// silently for "off".
TEST_F(StartupTest, AnUnknownNoticeSettingIsSaid) {
  // The trailing escape byte must come out as the two characters "^[" in the message; sent raw, it
  // could start a control sequence on the terminal.
  t.machine.env["CHAT_NOTICE"] = "loud\x1b";
  t.start();
  rs.command_tail.assign("/F");
  // With start_run called directly, the test makes this call itself, after the variable is set and
  // the platform is started.
  attention_start(rs.attention, p);
  start_run(rs, t.machine);
  EXPECT_EQ(rs.attention.setting.way, NoticeWay::off);
  EXPECT_NE(t.machine.terminal_output.find("CHAT_NOTICE=loud^[ は使えません"), std::string::npos);
}

TEST_F(StartupTest, TerminationSavesTheSettingsOfTheRun) {
  t.machine.signal(SIGNAL_TERMINATE, 3000);
  EXPECT_EQ(run("/F /I2 /T0 /B10 /H <>"), 0);
  const std::string b = t.read_host_file("CHAT.ENV");
  ASSERT_EQ(b.size(), 512u);
  EXPECT_EQ(number_at(b, 0), 1);      // port 2
  EXPECT_EQ(number_at(b, 6), 1);      // show_commands
  EXPECT_EQ(number_at(b, 8), 2);      // bell_mode
  EXPECT_EQ(number_at(b, 12), 2);     // log_mode
  EXPECT_EQ(number_at(b, 298), 2);    // delimiter_index
  EXPECT_EQ(number_at(b, 300), 0);    // time_mode from /T0
  // "/B10" is not refused as "/B800" is: the run goes on and 25 is saved in its place.
  EXPECT_EQ(number_at(b, 304), 25);   // /B10
  // A text is stored as its length and, four bytes further on, its characters: length at 190, text
  // from 194. The same holds for 274 and 278 below.
  EXPECT_EQ(b.substr(194, number_at(b, 190)), sj("(,) [::] ～<> <>"));
  // The delimiter index counts from one, so 2 names the second entry of the list, "[::]".
  // Appending "<>" at the end leaves that choice alone.
  EXPECT_EQ(b.substr(278, number_at(b, 274)), "[::]");
  EXPECT_TRUE(stdout_text().empty());
  EXPECT_FALSE(t.machine.terminal_running);

  // The next start without options keeps what was saved, and "/H" appends once more.
  TestSystem again(false);
  // The new system has a root of its own, so program path, working directory and drive C are all
  // pointed at the first one's root; otherwise it would not find the saved CHAT.ENV.
  again.machine.exe_path = t.machine.exe_path;
  again.machine.cwd = t.root;
  again.machine.env["CHAT_DRIVES"] = "C=" + t.root;
  again.machine.signal(SIGNAL_TERMINATE, 3000);
  again.rs.command_tail.assign("/F /H <>");
  EXPECT_EQ(run_program(again.rs, again.machine), 0);
  const std::string b2 = t.read_host_file("CHAT.ENV");
  EXPECT_EQ(number_at(b2, 300), 0);
  EXPECT_EQ(number_at(b2, 304), 25);
  // The list grows from the saved one, and an entry already in it is added again rather than
  // dropped.
  EXPECT_EQ(b2.substr(194, number_at(b2, 190)), sj("(,) [::] ～<> <> <>"));
}

TEST_F(StartupTest, MonochromeChosenByOptionOrBySettingUnlessColourIsAsked) {
  struct Case {
    const char* tail;
    uint16_t saved_monochrome;
    uint8_t banner_attr;
  } cases[] = {{"/F /M", 0, 0x70}, {"/F", 1, 0x70}, {"/F /C", 1, 0x30}, {"/F", 0, 0x30}};
  for (const Case& c : cases) {
    TestSystem s(false);
    s.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
    Environment e;
    e.monochrome = c.saved_monochrome;
    e.backlog_lines = 100;
    e.delimiter_list.assign("(,)");
    e.delimiter_index = 1;
    write_settings(s, e);
    s.start();
    s.rs.command_tail.assign(c.tail);
    start_run(s.rs, s.machine);
    EXPECT_EQ(s.attr(6, 20), c.banner_attr) << c.tail << " " << c.saved_monochrome;
    // 100 comes from the file written above; a start after a reset shows 200.
    EXPECT_EQ(s.row(21).substr(0, 16), "backscroll = 100");
    EXPECT_EQ(s.machine.terminal_output.find("環境を初期化しました"), std::string::npos);
  }
}

TEST_F(StartupTest, ProgramDirectoryWithADoubleByteNameEndingInBackslashByte) {
  // 表 is 0x95 0x5C in Shift-JIS: its trail byte must not pass for the closing "\\".
  const std::string dir = t.root + "/表";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(t.host("CHAT3.KEY"), dir + "/CHAT3.KEY");
  t.machine.exe_path = dir + "/chat3";
  t.start();
  rs.command_tail.assign("/F");
  start_run(rs, t.machine);
  // In bytes the path ends in 0x95 0x5C 0x5C: the first 0x5C belongs to the character, the second
  // is the separator. A check of the last byte alone would take the first for the separator and
  // leave the real one out.
  EXPECT_EQ(rs.paths.program_dir.str(), sj("C:\\表\\"));
  EXPECT_EQ(rs.paths.environment_dir.str(), sj("C:\\表\\"));
  finish_run(rs);
  EXPECT_TRUE(std::filesystem::exists(dir + "/CHAT.ENV"));
}

// Installed: the program in usr/bin, its data in usr/share/chat3, a fresh home.
TEST_F(StartupTest, AnInstalledProgramKeepsTheUsersFilesInTheConfigDirectory) {
  install_in_usr(t);
  std::filesystem::create_directories(t.root + "/home");
  t.machine.env["HOME"] = t.root + "/home";
  t.start();
  rs.command_tail.assign("/F");
  start_run(rs, t.machine);
  // The temporary root is drive C, and host names appear in upper case on it: home/.config/chat3
  // becomes HOME\.CONFIG\CHAT3.
  EXPECT_EQ(rs.paths.program_dir.str(), "C:\\HOME\\.CONFIG\\CHAT3\\");
  EXPECT_EQ(rs.paths.environment_dir.str(), "C:\\HOME\\.CONFIG\\CHAT3\\");
  EXPECT_EQ(rs.paths.key_dir.str(), "C:\\USR\\SHARE\\CHAT3\\");
  EXPECT_EQ(rs.paths.help_dir.str(), "C:\\USR\\SHARE\\CHAT3\\");
  EXPECT_EQ(rs.env.selection_file.view(), "C:\\HOME\\.CONFIG\\CHAT3\\CHAT.SEL");
  EXPECT_EQ(rs.env.log_dir.view(), "C:\\HOME\\.CONFIG\\CHAT3\\");
  EXPECT_GT(rs.files.selection.count, 0);  // the sample the new directory was given
  finish_run(rs);
  EXPECT_EQ(t.read_host_file("home/.config/chat3/CHAT.ENV").size(), 512u);
  // The installed directories are only read from; settings written there would be shared by every
  // user or fail for lack of rights.
  EXPECT_FALSE(t.host_file_exists("usr/bin/CHAT.ENV"));
  EXPECT_FALSE(t.host_file_exists("usr/share/chat3/CHAT.ENV"));
}

TEST_F(StartupTest, TheUsersOwnKeyAndHelpFilesComeFirst) {
  install_in_usr(t);
  t.write_host_file("home/.config/chat3/CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
  t.write_host_file("home/.config/chat3/CHAT3.HLP", "mine\r\n");
  // Here the directory is named through XDG_CONFIG_HOME, in the test before it through HOME with
  // .config below it.
  t.machine.env["XDG_CONFIG_HOME"] = t.root + "/home/.config";
  t.start();
  rs.command_tail.assign("/F");
  start_run(rs, t.machine);
  // Both directories hold a key file now, so this checks the order of the search and not just what
  // exists.
  EXPECT_EQ(rs.paths.key_dir.str(), "C:\\HOME\\.CONFIG\\CHAT3\\");
  EXPECT_EQ(rs.paths.help_dir.str(), "C:\\HOME\\.CONFIG\\CHAT3\\");
  finish_run(rs);
}

TEST_F(StartupTest, ExitPutsBackTheDriveAndDirectoryOfTheStart) {
  t.write_host_file("CHAT.SEL", shipped_data_file("CHAT.SEL"));
  std::filesystem::create_directories(t.root + "/sub");
  t.machine.cwd = t.root + "/sub";
  t.start();
  rs.command_tail.assign("/F");
  start_run(rs, t.machine);
  EXPECT_EQ(rs.saved_directory.str(), "\\SUB");
  // Moves away from the start directory first; without this the check after finish_run would hold
  // even if nothing were put back.
  ASSERT_TRUE(change_directory(p, "\\"));
  finish_run(rs);
  EXPECT_EQ(current_drive(p), 'C');
  EXPECT_EQ(current_directory(p, 'C').str(), "\\SUB");
}

TEST_F(StartupTest, RestartAfterADiskErrorPutsTheScreenBackAndShowsTheError) {
  t.start();
  at(p, 22, 1);
  put_text(p, "row 22 before");
  // Two boxes deep and with rows saved as well, so that the restart has to undo several layers,
  // not just the topmost. The text on row 22 must be there before the first box opens.
  open_status_box(screen_of(rs), "BUSY");
  open_status_box(screen_of(rs), "NESTED");
  save_rows(screen_of(rs), 10, 3);
  at(p, 10, 1);
  put_text(p, "over the saved rows");
  rs.disk.disk_error_code = 1;
  set_error(p, sj("ドライブ(A:)に書き込めない"));
  restart_after_disk_error(rs);
  EXPECT_FALSE(rs.screen.popups.rows_saved);
  // Row 10 was blank when it was saved, so blank is what must come back in place of the text
  // written over it.
  EXPECT_EQ(t.row(10), std::string(80, ' '));
  EXPECT_EQ(rs.screen.popups.status_depth, 0);
  EXPECT_EQ(t.row(22).substr(0, 13), "row 22 before");
  EXPECT_NE(t.machine.terminal_output.find("ドライブ(A:)に書き込めない"), std::string::npos);
  EXPECT_FALSE(disk_error_recorded(rs.disk));
}

TEST_F(StartupTest, ADiskErrorInTheMainLoopRestartsItAndTheRunGoesOn) {
  // After the start record, every write to the day's log fails as a write fault of drive C.
  t.machine.fail(FileOp::write, "/CB.", EIO, 1);
  // Enter at 1000 ms gives the log something to write after the start record, the one write that
  // the fault lets through.
  t.machine.type("hello\r", 1000);
  t.machine.signal(SIGNAL_TERMINATE, 6000);
  EXPECT_EQ(run("/F /I1"), 0);
  EXPECT_NE(t.machine.terminal_output.find("ドライブ(C:)に書き込めない"), std::string::npos);
  EXPECT_GE(t.machine.now, 6000);  // the loop ran on until the end was asked for
  EXPECT_EQ(t.read_host_file("CHAT.ENV").size(), 512u);
  EXPECT_FALSE(rs.screen.popups.rows_saved);
  EXPECT_EQ(rs.screen.popups.status_depth, 0);
  // A negative fd marks a free slot: the restart must not leave the file whose write failed open.
  for (const OpenFile& f : p.files.open) EXPECT_LT(f.fd, 0);
}

TEST_F(StartupTest, QuittingWithTextInTheInputLineDoesNotSendIt) {
  t.write_host_file("CHAT.SEL", shipped_data_file("CHAT.SEL"));
  std::filesystem::create_directories(t.root + "/sub");
  t.machine.cwd = t.root + "/sub";
  t.machine.env["CHAT_PORT1"] = "/dev/fake-line";
  // No Enter follows the text, so it is still in the input line when F10 arrives. The Enter at
  // 1400 ms answers the confirmation and must not send "abc" to the line or show it as a sent
  // message.
  t.machine.type("abc", 500);
  t.machine.type("\x1b[21~", 700);  // F10: the quit confirmation
  t.machine.type("\x1b[B", 1200);   // its second option
  t.machine.type("\r", 1400);
  EXPECT_EQ(run("/I1 /E C:\\"), 0);
  // No signal is queued, so only these keys can end the run, and the last of them was used.
  EXPECT_TRUE(t.machine.keys.empty());
  EXPECT_EQ(t.machine.line_output.find("abc"), std::string::npos);
  EXPECT_EQ(t.machine.terminal_output.find("handle]abc"), std::string::npos);
  EXPECT_EQ(t.read_host_file("CHAT.ENV").size(), 512u);
  EXPECT_EQ(current_directory(p, 'C').str(), "\\SUB");
  EXPECT_FALSE(rs.quit_requested);
  EXPECT_FALSE(rs.line.line_open);
  EXPECT_EQ(t.machine.opens.size(), 1u);  // the line was taken and given back
  EXPECT_EQ(t.machine.closes, 1);
}

TEST_F(StartupTest, ALineHeldByTheParentIsNeitherOpenedNorClosed) {
  t.machine.inherited = true;
  t.machine.signal(SIGNAL_TERMINATE, 2000);
  EXPECT_EQ(run("/I1"), 0);
  EXPECT_FALSE(rs.line.owns_line);
  EXPECT_FALSE(rs.line.offline);
  // Without "/F" the run is on line, yet it uses the line it was handed: one it did not open is
  // not its to close.
  EXPECT_TRUE(t.machine.opens.empty());
  EXPECT_EQ(t.machine.closes, 0);
}

TEST_F(StartupTest, CtrlBreakBeepsTwiceAndTheLoopGoesOn) {
  Environment e;
  e.backlog_lines = 100;
  e.delimiter_list.assign("(,)");
  e.delimiter_index = 1;
  e.selection_file.assign("C:\\CHAT.SEL");
  write_settings(t, e);
  t.write_host_file("CHAT.SEL", shipped_data_file("CHAT.SEL"));
  t.machine.signal(SIGNAL_BREAK, 1000);
  t.machine.signal(SIGNAL_TERMINATE, 3000);
  EXPECT_EQ(run("/F"), 0);
  EXPECT_EQ(bells_rung(t), 2);
  // The break at 1000 ms did not end the run: the clock reached the termination at 3000.
  EXPECT_GE(t.machine.now, 3000);

  // The same run without the break rings no bell at all.
  TestSystem quiet(false);
  quiet.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
  quiet.write_host_file("CHAT.SEL", shipped_data_file("CHAT.SEL"));
  write_settings(quiet, e);
  quiet.machine.signal(SIGNAL_TERMINATE, 3000);
  quiet.rs.command_tail.assign("/F");
  EXPECT_EQ(run_program(quiet.rs, quiet.machine), 0);
  EXPECT_EQ(bells_rung(quiet), 0);
}

TEST_F(StartupTest, TheFrontEndIsSwitchedOffWhenTheRunEndsEitherWay) {
  // A normal quit through the confirmation, and a termination in the middle of the loop.
  struct Case {
    const char* name;
    bool by_signal;
  } cases[] = {{"quit", false}, {"signal", true}};
  for (const Case& c : cases) {
    TestSystem s(false);
    s.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
    s.write_host_file("CHAT.SEL", shipped_data_file("CHAT.SEL"));
    // The two commands are plain markers: the machine records them in detached, where their order
    // is compared.
    s.machine.env["FEPON"] = "fep-on";
    s.machine.env["FEPOFF"] = "fep-off";
    if (c.by_signal) {
      s.machine.signal(SIGNAL_TERMINATE, 2000);
    } else {
      s.machine.type("\x1b[21~", 1500);  // F10: the quit confirmation
      s.machine.type("\x1b[B", 1700);    // its second option
      s.machine.type("\r", 1900);
    }
    s.rs.command_tail.assign("/F /I1 /K1");
    EXPECT_EQ(run_program(s.rs, s.machine), 0) << c.name;
    // Pop-ups on the way may switch it in between; what counts is on first and off last.
    ASSERT_GE(s.machine.detached.size(), 2u) << c.name;
    EXPECT_EQ(s.machine.detached.front(), "fep-on") << c.name;
    EXPECT_EQ(s.machine.detached.back(), "fep-off") << c.name;
  }
}

// A hangup gives exit code 0 and saves the settings as a termination does, but the rows stay as
// they were, where finish_run in the start-up test blanks them.
TEST_F(StartupTest, HangupSkipsTheScreenButSaves) {
  t.machine.signal(SIGNAL_HANGUP, 2000);
  EXPECT_EQ(run("/F /I1"), 0);
  EXPECT_EQ(t.read_host_file("CHAT.ENV").size(), 512u);
  EXPECT_NE(t.row(21).find("backscroll"), std::string::npos);  // not cleared
}

}  // namespace
}  // namespace chat3
