// The day's log file: its name, appending, the time records, the backlog offer, the
// elapsed time on row 1 and the stop after a disk fault.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::string_literals;

#include "../incoming/receiving_fixture.h"
#include "disk/disk_errors.h"
#include "input/input_line.h"
#include "line/takeover.h"
#include "screen/line_editor.h"
#include "app/run_state.h"

namespace chat3 {
namespace {

struct Log : ::testing::Test, ReceivingFixture {
  bool showed(const std::string& utf8) const { return t.machine.terminal_output.find(utf8) != std::string::npos; }
  void at_clock(int hour, int minute, int second) {  // before the platform reads the clock
    t.machine.start_time.hour = hour;
    t.machine.start_time.minute = minute;
    t.machine.start_time.second = second;
  }
  void advance(int64_t ms) { t.machine.now += ms; }
};

TEST(LogName, EveryMonthAndTwoDayDigits) {
  const char* months = "123456789ABC";
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(log_name_for(m, 7).str(), std::string("CB.") + months[m - 1] + "07");
  }
  EXPECT_EQ(log_name_for(10, 9).str(), "CB.A09");
  EXPECT_EQ(log_name_for(3, 31).str(), "CB.331");
  EXPECT_EQ(log_name_for(1, 5).str(), "CB.105");
  EXPECT_EQ(log_name_for(12, 25).str(), "CB.C25");
  EXPECT_EQ(time_text(9 * 3600 + 5 * 60).str(), "09:05:00");
  EXPECT_EQ(time_text(0).str(), "00:00:00");
}

TEST_F(Log, FileOfTheDayInTheLogDirectory) {
  t.machine.start_time.month = 3;
  t.machine.start_time.day = 31;
  open_log(rs.files.log, rs.disk, screen, false);
  ASSERT_TRUE(rs.files.log.log_open);
  line("[::Ann]spring");
  close_log(rs.files.log, rs.disk, screen);
  EXPECT_EQ(t.read_host_file("CB.331"), "[::Ann]spring\r\n");
  EXPECT_FALSE(rs.files.log.log_open);
}

TEST_F(Log, LogModeZeroOpensNothing) {
  rs.env.log_mode = 0;
  open_log(rs.files.log, rs.disk, screen, false);
  EXPECT_FALSE(rs.files.log.log_open);
  EXPECT_FALSE(t.host_file_exists("CB.A09"));
}

TEST_F(Log, AppendsInPlaceOfTrailingPadding) {
  struct Case {
    std::string existing, result;
  } cases[] = {
      {"old\r\n\x1a", "old\r\nnew\r\n"},
      {"old\r\n\x1a\x1a\0\0\r"s, "old\r\nnew\r\n"},
      {"old", "oldnew\r\n"},
      {"", "new\r\n"},
      {"\x1a\x1a", "new\r\n"},
      // Only the last 512 bytes are looked at: padding before them stays.
      {"x" + std::string(600, '\x1a'), "x" + std::string(88, '\x1a') + "new\r\n"},
  };
  for (const auto& c : cases) {
    ReceivingFixture f;
    f.t.write_host_file("CB.A09", c.existing);
    open_log(f.rs.files.log, f.rs.disk, f.screen, false);
    log_piece(f.rs.files.log, f.screen, "new");
    close_log(f.rs.files.log, f.rs.disk, f.screen);
    EXPECT_EQ(f.t.read_host_file("CB.A09"), c.result);
  }
}

TEST_F(Log, TwoRunsOfADayWithTheirOpeningAndClosingRecords) {
  rs.env.time_mode = 3;
  open_log(rs.files.log, rs.disk, screen, false);
  line("[::Ann]first run");
  advance(5000);
  close_log(rs.files.log, rs.disk, screen);
  advance(60000);
  open_log(rs.files.log, rs.disk, screen, false);
  line("[::Ann]second run");
  advance(1000);
  close_log(rs.files.log, rs.disk, screen);
  EXPECT_EQ(today_log(),
            "+--21:00:00-->\r\n[::Ann]first run\r\n<--21:00:05--+\r\n"
            "+--21:01:05-->\r\n[::Ann]second run\r\n<--21:01:06--+\r\n");
}

TEST_F(Log, FiveMinuteRecordsOnTheMinute) {
  rs.env.time_mode = 1;
  at_clock(21, 4, 58);
  open_log(rs.files.log, rs.disk, screen, false);
  for (int s = 0; s < 3 * 60 * 5; ++s) {  // 21:04:58 to 21:19:58, one tick a second
    time_tick(rs.files.log, rs.disk, screen);
    time_tick(rs.files.log, rs.disk, screen);  // the same second again writes nothing twice
    advance(1000);
  }
  flush_log_if_idle(rs.files.log, screen);
  EXPECT_EQ(today_log(), "+--21:04:58-->\r\n<--21:05:00-->\r\n<--21:10:00-->\r\n<--21:15:00-->\r\n");
  EXPECT_EQ(t.row(1).substr(66, 8), std::string(8, ' ')) << "bit 1 off: no elapsed time";
}

TEST_F(Log, ElapsedTimeOnRowOneAcrossMidnight) {
  rs.env.time_mode = 2;
  at_clock(23, 50, 0);
  open_log(rs.files.log, rs.disk, screen, false);
  advance(15 * 60 * 1000);
  time_tick(rs.files.log, rs.disk, screen);
  EXPECT_EQ(t.row(1).substr(66, 8), "00:15:00");
  close_log(rs.files.log, rs.disk, screen);
  EXPECT_EQ(today_log(), "") << "bit 0 off: no records";

  // Not while a view covers the upper rows.
  rs.screen.view_mode = ViewMode::backscroll;
  at(t.p, 1, 1);
  put_text(t.p, std::string(80, '-'));
  advance(1000);
  time_tick(rs.files.log, rs.disk, screen);
  EXPECT_EQ(t.row(1), std::string(80, '-'));
}

// The idle key wait wakes for the clock only when the elapsed time is shown (each second)
// or time records are written (at the next five-minute mark); otherwise it sleeps until a key.
TEST_F(Log, TheKeyWaitWakesOnlyForWhatTheClockShowsOrLogs) {
  struct Case {
    const char* name;
    uint16_t time_mode;
    bool log_open;
    std::vector<int64_t> deadlines;  // of the waits until Enter at 3.5 s
  };
  const Case cases[] = {
      {"no clock", 0, true, {-1}},
      {"elapsed time shown", 2, false, {1000, 2000, 3000, 4000}},
      {"records with the log open", 1, true, {(5 * 60 - 2) * 1000}},
      {"records with no log", 1, false, {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceivingFixture run;
    FakeMachine& m = run.t.machine;
    run.rs.env.time_mode = c.time_mode;
    m.start_time.hour = 21;
    m.start_time.minute = 0;
    m.start_time.second = 2;
    if (c.log_open) open_log(run.rs.files.log, run.rs.disk, run.screen, false);
    init_line_editor(run.rs.input, run.rs.screen);
    m.type("\r", 3500);
    m.record_wait_deadlines = true;
    m.wait_deadlines.clear();
    edit_input_line(run.screen);
    std::vector<int64_t> waits;  // the looks (a deadline long passed) left out
    for (int64_t d : m.wait_deadlines)
      if (d != 0) waits.push_back(d);
    EXPECT_EQ(waits, c.deadlines);
  }
}

// A flood keeps the key wait from ever sleeping; the local time is still read from the
// machine once per second of it, not once per received line.
TEST_F(Log, AFloodReadsTheLocalTimeOncePerSecond) {
  rs.env.time_mode = 3;
  rs.env.line_speed = 9600;
  Screen screen = screen_of(rs);
  start_line(rs.line, screen);
  init_line_editor(rs.input, rs.screen);
  open_log(rs.files.log, rs.disk, screen, false);
  std::string flood;
  for (int i = 0; i < 4000; ++i) flood += "[::bob]flooding " + std::to_string(i) + "\r\n";
  t.machine.line_read_ms = 20;  // the flood lasts about three seconds
  t.machine.receive(flood);
  t.machine.type("\r", 5500);
  t.machine.local_time_reads = 0;
  edit_input_line(screen);
  EXPECT_EQ(row_text(21), "[::bob]flooding 3999");
  EXPECT_LE(t.machine.local_time_reads, 7);
  EXPECT_EQ(t.row(1).substr(66, 8), "00:00:05") << "the elapsed time still went on";
}

TEST_F(Log, BacklogQuestionAnsweredWithEnter) {
  rs.env.time_mode = 1;
  line("[::Ann]before the log");
  line("[::Bob]also before");
  keys({"\r"});
  open_log(rs.files.log, rs.disk, screen, true);
  EXPECT_TRUE(showed("バックログを記録しますか(CR=yes,他=no)"));
  line("[::Ann]after");
  close_log(rs.files.log, rs.disk, screen);
  const std::string log = today_log();
  EXPECT_EQ(log.substr(0, log.find("<--")),
            "+--back log-->\r\n[::Ann]before the log\r\n[::Bob]also before\r\n"
            "+--21:00:00-->\r\n[::Ann]after\r\n");
}

TEST_F(Log, BacklogQuestionAnsweredWithAnotherKey) {
  line("[::Ann]before the log");
  keys({"n"});
  open_log(rs.files.log, rs.disk, screen, true);
  KeyCode k = 0;
  EXPECT_FALSE(poll_key(t.p, k)) << "the answer is taken";
  close_log(rs.files.log, rs.disk, screen);
  EXPECT_EQ(today_log(), "");
}

TEST_F(Log, NoBacklogQuestionBeforeAnyLine) {
  open_log(rs.files.log, rs.disk, screen, true);  // a key would be waited for: the fake machine would throw
  EXPECT_TRUE(rs.files.log.log_open);
  EXPECT_FALSE(showed("バックログ"));
}

TEST_F(Log, DiskFaultStopsTheLog) {
  rs.env.time_mode = 1;
  at_clock(21, 4, 59);
  open_log(rs.files.log, rs.disk, screen, false);
  line("[::Ann]kept");
  flush_log_if_idle(rs.files.log, screen);
  t.machine.fail(FileOp::write, "CB.A09", ENOSPC);
  advance(1000);
  time_tick(rs.files.log, rs.disk, screen);  // 21:05:00: the record cannot be written
  EXPECT_FALSE(rs.files.log.log_open);
  EXPECT_TRUE(showed("記録を中止します"));
  EXPECT_FALSE(error_pending(t.p));
  line("[::Ann]not logged");
  flush_log_if_idle(rs.files.log, screen);
  EXPECT_EQ(today_log(), "+--21:04:59-->\r\n[::Ann]kept\r\n");
}

TEST_F(Log, DiskFaultOnABufferedLineStopsTheLogAtTheNextIdle) {
  open_log(rs.files.log, rs.disk, screen, false);
  t.machine.fail(FileOp::write, "CB.A09", EIO);
  line("[::Ann]lost");
  EXPECT_TRUE(rs.files.log.log_open) << "still in the buffer";
  flush_log_if_idle(rs.files.log, screen);
  EXPECT_FALSE(rs.files.log.log_open);
  EXPECT_TRUE(showed("記録を中止します"));
}

TEST_F(Log, MissingDriveCannotCreateTheLog) {
  rs.env.log_dir.assign("Q:\\");
  open_log(rs.files.log, rs.disk, screen, false);
  EXPECT_FALSE(rs.files.log.log_open);
  EXPECT_TRUE(showed("記録ファイルが作れません"));
  EXPECT_FALSE(error_pending(t.p));
}

// The drive check is made where the log goes, not in the current directory.
TEST_F(Log, AReadOnlyCurrentDirectoryLeavesTheLogDirectoryWritable) {
  install_disk_error_handler(rs.disk, rs.platform);  // as at start-up: the check hears of write protection
  t.write_host_file("ro/x", "");
  t.write_host_file("logs/x", "");
  t.machine.fail(FileOp::create, t.root + "/ro/", EROFS);  // a read-only mount
  ASSERT_TRUE(change_directory(t.p, "\\RO"));
  rs.env.log_dir.assign("C:\\LOGS\\");
  open_log(rs.files.log, rs.disk, screen, false);
  ASSERT_TRUE(rs.files.log.log_open);
  line("[::Ann]logged");
  close_log(rs.files.log, rs.disk, screen);
  EXPECT_EQ(t.read_host_file("logs/CB.A09"), "[::Ann]logged\r\n");
  EXPECT_FALSE(showed("記録ファイルが作れません"));
  // The read-only directory itself still cannot take it.
  rs.env.log_dir.assign("C:\\RO\\");
  open_log(rs.files.log, rs.disk, screen, false);
  EXPECT_FALSE(rs.files.log.log_open);
  EXPECT_TRUE(showed("記録ファイルが作れません"));
}

TEST_F(Log, CloseWithTheDriveGoneKeepsTheLogOpen) {
  open_log(rs.files.log, rs.disk, screen, false);
  rs.env.log_dir.assign("Q:\\");
  close_log(rs.files.log, rs.disk, screen);
  EXPECT_TRUE(rs.files.log.log_open);
  EXPECT_TRUE(showed("ドライブ(Q:)が存在しません"));
  rs.env.log_dir.assign("C:\\");
  close_log(rs.files.log, rs.disk, screen);
  EXPECT_FALSE(rs.files.log.log_open);
}

TEST_F(Log, ManyLinesGoThroughTheBuffer) {
  open_log(rs.files.log, rs.disk, screen, false);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string l = "[::Ann]line " + std::to_string(i);
    line(l);
    expected += l + "\r\n";
  }
  EXPECT_LT(today_log().size(), expected.size()) << "some still in the buffer";
  EXPECT_GT(today_log().size(), 0u) << "a full buffer is written";
  flush_log_if_idle(rs.files.log, screen);
  EXPECT_EQ(today_log(), expected);
}

TEST_F(Log, ALineShownWhileTheUserTypesIsInTheFileOnceTheProgramIdles) {
  rs.env.line_speed = 9600;
  Screen screen = screen_of(rs);
  start_line(rs.line, screen);
  ASSERT_FALSE(rs.line.offline);
  init_line_editor(rs.input, rs.screen);
  open_log(rs.files.log, rs.disk, screen, false);
  t.machine.receive("[::Ann]while typing\r\n", 100);
  t.machine.type("\r", 2000);
  edit_input_line(screen);
  EXPECT_EQ(row_text(21), "[::Ann]while typing");
  EXPECT_EQ(today_log(), "[::Ann]while typing\r\n") << "the log is still open: the idle wait wrote the buffer";
  EXPECT_TRUE(rs.files.log.log_open);
}

// What the day's log says is the user's alone, and it goes only where the log is.
TEST_F(Log, ANewLogIsTheOwnersAloneAndAnOldOneKeepsItsMode) {
  const mode_t old_mask = umask(022);
  open_log(rs.files.log, rs.disk, screen, false);
  line("[::Ann]private");
  close_log(rs.files.log, rs.disk, screen);
  struct stat st {};
  ASSERT_EQ(stat(t.host("CB.A09").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  chmod(t.host("CB.A09").c_str(), 0640);
  open_log(rs.files.log, rs.disk, screen, false);
  close_log(rs.files.log, rs.disk, screen);
  ASSERT_EQ(stat(t.host("CB.A09").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  umask(old_mask);
}

// A link planted under the day's name, to a file or to none, is refused: nothing is appended
// to its target and no target is made.
TEST_F(Log, ALinkPlantedAtTheLogsNameIsRefused) {
  for (const char* target : {"victim", "nowhere"}) {
    ReceivingFixture f;
    f.t.write_host_file("victim", "precious");
    std::filesystem::create_symlink(f.t.host(target), f.t.host("CB.A09"));
    open_log(f.rs.files.log, f.rs.disk, f.screen, false);
    EXPECT_FALSE(f.rs.files.log.log_open) << target;
    EXPECT_NE(f.t.machine.terminal_output.find("記録ファイルが作れません"), std::string::npos) << target;
    f.line("[::Ann]not for the link");
    flush_log_if_idle(f.rs.files.log, f.screen);
    EXPECT_EQ(f.t.read_host_file("victim"), "precious");
    EXPECT_FALSE(f.t.host_file_exists("nowhere"));
  }
}

// Two runs (two rooms, two lines) log into one directory on the same day: each line of
// either lands after what is there, none over another.
TEST_F(Log, TwoRunsLoggingIntoOneFileKeepEveryLine) {
  ReceivingFixture other;
  setup_drives(other.t.p, "C=" + t.root, t.root);
  open_log(rs.files.log, rs.disk, screen, false);
  open_log(other.rs.files.log, other.rs.disk, other.screen, false);
  ASSERT_TRUE(rs.files.log.log_open && other.rs.files.log.log_open);
  std::string expected;
  for (int i = 0; i < 3; ++i) {
    for (ReceivingFixture* run : {static_cast<ReceivingFixture*>(this), &other}) {
      const std::string said = "[::Ann]run " + std::to_string(run == this ? 1 : 2) + " line " + std::to_string(i);
      run->line(said);
      flush_log_if_idle(run->rs.files.log, run->screen);
      expected += said + "\r\n";
    }
  }
  close_log(rs.files.log, rs.disk, screen);
  close_log(other.rs.files.log, other.rs.disk, other.screen);
  EXPECT_EQ(today_log(), expected);
}

}  // namespace
}  // namespace chat3
