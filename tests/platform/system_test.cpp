/*
 * Checks the platform layer against a scripted machine. Each test but the first builds a
 * MachineRig, sets the state of its machine (clock, free memory, environment variables, terminal
 * abilities), calls platform functions on the rig's platform and then reads what came back or what
 * the machine recorded: commands run, detached commands, terminal bytes and standard output bytes.
 * Time moves when a test sets the clock or when idle() runs, so tick and key timings are exact. A
 * rig built with false has its machine adjusted first and is then started with start().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

// Milliseconds are divided by 55 and rounded to the nearest tick, with a floor of one. 82 ms is
// 1.49 ticks and gives 1, 83 ms is 1.51 and gives 2; 0 and -5 still give 1, so a timer cannot
// expire at the moment it starts.
TEST(Timer, TicksOf55MsRoundedAsTheClockDoes) {
  struct Case {
    int ms, ticks;
  };
  const Case cases[] = {{0, 1},    {1, 1},   {27, 1},  {28, 1},   {54, 1},   {55, 1},    {82, 1},
                        {83, 2},   {110, 2}, {137, 2}, {138, 3},  {500, 9},  {1000, 18}, {5000, 91},
                        {20000, 364}, {-5, 1}};
  for (const auto& c : cases) EXPECT_EQ(timer_ticks(c.ms), c.ticks) << c.ms << " ms";
}

TEST(Timer, ExpiresAfterItsTicksOnThePlatformClock) {
  MachineRig t;
  t.machine.now = 5000;
  start_timer(t.p, 1000);  // 18 ticks
  // One millisecond short of the 18th tick the timer still runs; expiry includes the boundary
  // itself, as the next check shows.
  t.machine.now = 5000 + 18 * TICK_MS - 1;
  EXPECT_FALSE(timer_expired(t.p));
  t.machine.now = 5000 + 18 * TICK_MS;
  EXPECT_TRUE(timer_expired(t.p));
  start_timer(t.p, 10);  // a new start begins again, one tick
  EXPECT_FALSE(timer_expired(t.p));
  t.machine.now += TICK_MS;
  EXPECT_TRUE(timer_expired(t.p));
}

TEST(Clock, DateAndTimeFromTheMachine) {
  MachineRig t;
  // Two seconds before the year ends, plus 3000 ms of clock, gives one second past midnight. Day,
  // month, year and weekday must all carry, the weekday from 5 to 6.
  t.machine.start_time = {2026, 12, 31, 5, 23, 59, 58};
  t.machine.now = 3000;
  int y, mo, d, wd, h, mi, s;
  get_date(t.p, y, mo, d, wd);
  get_time(t.p, h, mi, s);
  EXPECT_EQ(std::vector<int>({y, mo, d, wd, h, mi, s}), std::vector<int>({2027, 1, 1, 6, 0, 0, 1}));
}

TEST(Memory, BlocksAreCappedAndCountedAgainstWhatIsFree) {
  MachineRig t;
  t.machine.free_memory = 100000;
  std::vector<uint8_t> a, b, c;
  // The second argument is the least size the caller accepts, not the size wanted: the block comes
  // back as large as the cap and the free memory allow. With 100000 free that is 65520 first, then
  // the remaining 34480, then nothing.
  EXPECT_EQ(allocate_largest(t.p, 2050, a), MAX_BLOCK);
  EXPECT_EQ(a.size(), MAX_BLOCK);
  EXPECT_EQ(allocate_largest(t.p, 2050, b), 100000 - MAX_BLOCK);
  EXPECT_EQ(allocate_largest(t.p, 1, c), 0u);
  EXPECT_TRUE(c.empty());
  release_block(t.p, b);
  EXPECT_FALSE(allocate_largest(t.p, 40000, c));  // 34 480 free: less than asked
  EXPECT_FALSE(allocate_block(t.p, 70000, c));    // beyond a block
  EXPECT_TRUE(allocate_block(t.p, 4000, c));
  EXPECT_EQ(c.size(), 4000u);
  release_block(t.p, a);
  release_block(t.p, c);
  EXPECT_EQ(t.p.memory.in_use, 0u);
}

TEST(Commands, InterpreterIsComspecElseShellElseBinSh) {
  struct Case {
    // Unset and empty are separate cases: the fourth row sets both variables to "" and must still
    // fall through to /bin/sh.
    const char* comspec;  // nullptr: unset
    bool comspec_exists;
    const char* shell;
    bool shell_exists;
    bool bin_sh;
    const char* expected;  // nullptr: none, refused
  };
  const Case cases[] = {
      {"/usr/bin/zsh", true, "/bin/bash", true, true, "/usr/bin/zsh"},
      {nullptr, false, "/bin/bash", true, true, "/bin/bash"},
      {"C:\\COMMAND.COM", false, "/bin/bash", true, true, "/bin/bash"},
      {"", false, "", false, true, "/bin/sh"},
      {nullptr, false, "/bin/missing", false, true, "/bin/sh"},
      {nullptr, false, nullptr, false, false, nullptr},
  };
  for (const auto& c : cases) {
    MachineRig t;
    if (c.comspec) t.machine.env["COMSPEC"] = c.comspec;
    // The machine treats a path as an existing file when its environment holds the key "EXISTS:"
    // plus that path. A row may set an exists flag only with a non-null path, since the path is
    // joined to a string here.
    if (c.comspec_exists) t.machine.env[std::string("EXISTS:") + c.comspec] = "";
    if (c.shell) t.machine.env["SHELL"] = c.shell;
    if (c.shell_exists) t.machine.env[std::string("EXISTS:") + c.shell] = "";
    t.machine.has_bin_sh = c.bin_sh;
    const bool ran = run_command(t.p, "dir /w");
    if (c.expected == nullptr) {
      EXPECT_FALSE(ran);
      // A refused command must not reach the machine at all, and the error names COMSPEC even
      // though SHELL and /bin/sh were tried too.
      EXPECT_TRUE(t.machine.commands.empty());
      EXPECT_EQ(pending_error(t.p), sj("環境変数\"COMSPEC\"が有りません。"));
    } else {
      EXPECT_TRUE(ran);
      EXPECT_FALSE(error_pending(t.p));
      EXPECT_EQ(t.machine.commands, std::vector<std::string>{std::string(c.expected) + "|dir /w"});
    }
  }
}

TEST(Commands, TerminalIsHandedBackWhileTheCommandRuns) {
  MachineRig t;
  ASSERT_TRUE(run_command(t.p, ""));
  EXPECT_EQ(t.machine.commands, std::vector<std::string>{"/bin/sh|"});  // empty: interactive
  // Recorded while the command ran: our terminal mode was off at that moment, and the next check
  // shows it is on again afterwards.
  EXPECT_EQ(t.machine.command_saw_terminal, std::vector<bool>{false});
  EXPECT_TRUE(t.machine.terminal_running);
}

// The file chooser moves the current directory in the drive mapping only; a command must
// see it too.
TEST(Commands, TheCommandStartsInTheCurrentDriveAndDirectory) {
  MachineRig t;
  const std::string start = std::string(1, current_drive(t.p)) + ":" + current_directory(t.p, current_drive(t.p)).str();
  ASSERT_TRUE(make_directory(t.p, "SUB"));
  ASSERT_TRUE(change_directory(t.p, "SUB"));
  std::string sub;
  // A root directory already ends in a backslash, so a separator is added only when the starting
  // path lacks one. The host path is worked out from the starting directory, independently of the
  // current directory the command is given.
  ASSERT_TRUE(host_path_of(t.p, start + (start.back() == '\\' ? "" : "\\") + "SUB", sub));
  ASSERT_TRUE(run_command(t.p, "dir"));
  EXPECT_EQ(t.machine.command_directories, std::vector<std::string>{sub});
  EXPECT_FALSE(error_pending(t.p));
}

// The command line is held in Shift JIS inside the program. It is converted to UTF-8 for the
// interpreter unless the terminal itself takes Shift JIS, in which case the bytes pass unchanged.
TEST(Commands, TheCommandGoesInTheTerminalsEncoding) {
  for (const bool sjis_terminal : {false, true}) {
    MachineRig t;
    t.p.display.options.sjis_output = sjis_terminal;
    ASSERT_TRUE(run_command(t.p, sj("type 日本語.TXT")));
    const std::string text = sjis_terminal ? sj("type 日本語.TXT") : "type 日本語.TXT";
    EXPECT_EQ(t.machine.commands, std::vector<std::string>{"/bin/sh|" + text}) << sjis_terminal;
  }
}

TEST(Commands, PlainConsoleStaysUntilAKeyThenTheScreenComesBack) {
  MachineRig t;
  put_text(t.p, "chat screen");
  // Lets the display send its first frame, so that the text is known to have been on the terminal
  // before the command runs.
  idle(t.p, t.machine.now + 10);
  ASSERT_NE(t.machine.terminal_output.find("chat screen"), std::string::npos);

  write_stdout(t.p, sj("A:>dir\r\n"));
  ASSERT_TRUE(run_command(t.p, "dir"));
  write_stdout(t.p, sj("なにかキーを押してください:"));
  // Emptied here so that the later checks see only what is drawn after the command: nothing until
  // the key arrives 500 ms on, then the full screen, including text that has not changed in the
  // grid.
  t.machine.terminal_output.clear();
  t.machine.type("k", 500);
  KeyCode k = 0;
  while (!poll_key(t.p, k)) idle(t.p);
  EXPECT_EQ(t.machine.terminal_output, "");  // nothing drew over what the command left
  EXPECT_EQ(t.machine.stdout_output, "A:>dir\r\nなにかキーを押してください:");
  idle(t.p, t.machine.now + 10);
  EXPECT_NE(t.machine.terminal_output.find("chat screen"), std::string::npos);  // all of it again
}

TEST(Commands, FepOperationsRunWhatTheVariablesSay) {
  MachineRig t;
  t.machine.env["FEPON"] = "ibus engine mozc-jp";
  t.machine.env["FEPSAVE"] = "fep-state save";
  fep_on(t.p);
  fep_off(t.p);  // FEPOFF unset: nothing
  fep_save(t.p);
  fep_load(t.p);
  // Entries appear in call order. The two operations without a variable, off and load, add no
  // entry, not even an empty command.
  EXPECT_EQ(t.machine.detached, (std::vector<std::string>{"ibus engine mozc-jp", "fep-state save"}));
}

TEST(Output, StandardOutputIsUtf8UnlessTheTerminalTakesShiftJis) {
  MachineRig t;
  write_stdout(t.p, sj("終了\r\n"));
  EXPECT_EQ(t.machine.stdout_output, "終了\r\n");
  MachineRig s(false);
  // The codeset is set before start(), which is why this rig is built unstarted.
  s.machine.caps.sjis_codeset = true;
  s.start();
  write_stdout(s.p, sj("終了"));
  EXPECT_EQ(s.machine.stdout_output, sj("終了"));
}

TEST(Output, BellRingsOnTheTerminalOrStandardOutputWithoutOne) {
  MachineRig t;
  t.machine.terminal_output.clear();
  bell(t.p);
  EXPECT_EQ(t.machine.terminal_output, "\a");
  MachineRig none(false);
  none.machine.has_terminal = false;
  none.start();
  bell(none.p);
  EXPECT_EQ(none.machine.stdout_output, "\a");
}

TEST(Output, EnvironmentVariables) {
  MachineRig t;
  t.machine.env["FEPON"] = "x";
  EXPECT_EQ(environment_variable(t.p, "FEPON"), "x");
  EXPECT_EQ(environment_variable(t.p, "NOPE"), "");
}

}  // namespace
}  // namespace chat3
