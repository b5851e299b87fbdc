#include "app/command_line.h"
#include "disk/program_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/program.h"
#include "app/run_state.h"
#include "disk/disk_errors.h"
#include "base/errors.h"
#include "support/test_system.h"
#include "usage_expected.h"

namespace chat3 {
namespace {

const std::string BAD = "：パラメータが異常です。";

struct CommandLineTest : ::testing::Test {
  TestSystem t{false};
  RunState& rs = t.rs;

  void SetUp() override {
    std::filesystem::create_directories(t.root + "/d/chat");
    std::filesystem::create_directories(t.root + "/r");
    std::filesystem::create_directories(t.root + "/prog");
    t.machine.env["CHAT_DRIVES"] = "C=" + t.root + ",D=" + t.root + "/d,R=" + t.root + "/r:ro";
    t.start();
    install_disk_error_handler(rs.disk, rs.platform);  // as at start-up: the drive check hears of write protection
    rs.paths.program_dir.assign("C:\\PROG\\");
  }

  // The fatal text as UTF-8, or "" when the line was accepted.
  std::string parse(std::string_view tail_utf8) {
    rs.command_tail.assign(sj(tail_utf8));
    try {
      parse_command_line(rs);
    } catch (const FatalError& e) {
      return sjis_to_utf8(e.text);
    }
    return "";
  }
};

TEST_F(CommandLineTest, NumberOptionsTakeAttachedOrSeparateArguments) {
  struct Case {
    const char* tail;
    uint16_t CommandOptions::*field;
    uint16_t value;
  } cases[] = {
      {"/I2", &CommandOptions::port_choice, 1},          {"/I 1", &CommandOptions::port_choice, 0},
      {"/i2", &CommandOptions::port_choice, 1},          {"/A0", &CommandOptions::letter_keys_option, 1},
      {"/A 1", &CommandOptions::letter_keys_option, 2},  {"/K1", &CommandOptions::fep_option, 2},
      {"/k 0", &CommandOptions::fep_option, 1},          {"/T2", &CommandOptions::time_option, 3},
      {"/T 2", &CommandOptions::time_option, 3},         {"/T0", &CommandOptions::time_option, 1},
      {"/T3", &CommandOptions::time_option, 4},          {"/B10", &CommandOptions::backlog_option, 11},
      {"/B 799", &CommandOptions::backlog_option, 800},  {"/b0", &CommandOptions::backlog_option, 1},
      {"/C", &CommandOptions::colour_choice, 1},         {"/M", &CommandOptions::colour_choice, 2},
      {"/C /M", &CommandOptions::colour_choice, 2},      {"/M /C", &CommandOptions::colour_choice, 1},
      {"/T1 /T3", &CommandOptions::time_option, 4},      {"  /T1  ", &CommandOptions::time_option, 2},
      {"/B0000010", &CommandOptions::backlog_option, 11}, {"/T 0000002", &CommandOptions::time_option, 3},
  };
  for (const Case& c : cases) {
    rs.settings.options = CommandOptions{};
    EXPECT_EQ(parse(c.tail), "") << c.tail;
    EXPECT_EQ(rs.settings.options.*c.field, c.value) << c.tail;
  }
}

TEST_F(CommandLineTest, OptionIResetsTheSettingsAndFOnlySetsOffline) {
  EXPECT_EQ(parse("/I2"), "");
  EXPECT_TRUE(rs.settings.reset_environment);
  EXPECT_EQ(parse("/T1"), "");
  EXPECT_FALSE(rs.settings.reset_environment);  // every parse starts afresh
  EXPECT_EQ(parse("/FX"), "");         // anything attached is ignored
  EXPECT_TRUE(rs.line.offline);
}

TEST_F(CommandLineTest, EveryRejectedOptionShowsItsOwnText) {
  struct Case {
    const char* tail;
    std::string message;
  } cases[] = {
      {"/I", "/I" + BAD},       {"/I0", "/I0" + BAD},     {"/I3", "/I3" + BAD},    {"/Ix", "/IX" + BAD},
      {"/T5", "/T5" + BAD},     {"/T 5", "/T5" + BAD},    {"/T-1", "/T-1" + BAD},  {"/A2", "/A2" + BAD},
      {"/K", "/K" + BAD},       {"/B800", "/B800" + BAD}, {"/B99999", "/B99999" + BAD},
      {"/B99999999999999999999", "/B99999999999999999999" + BAD}, {"/B00000800", "/B00000800" + BAD},
      {"/CX", "/CX" + BAD},     {"/M1", "/M1" + BAD},     {"/x", "/X" + BAD},      {"abc", "ABC" + BAD},
      {"/T1 /Q", "/Q" + BAD},   {"/I /F", "/I/F" + BAD},  // the next word is taken as the number
      {"/E", "環境パスが有りません" + BAD},
      {"/E C:\\PROG\\NONE", "環境ファイルのパスが書き込み禁止です。"},
      {"/E R:\\", "環境ファイルのパスが書き込み禁止です。"},
      {"/H x", "x" + BAD},
      {"/H \"(,) [::] ab cdefghijklm\"", "(,) [::] ab cdefghijklm" + BAD},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.tail), c.message) << c.tail;
}

// A rejected option ends the run with its message on standard output, as ever, and a way on
// on standard error; a path refused for its place is no wrong use of the options: standard
// error says why it was refused instead.
TEST(BadOption, ThePointerToTheHelpFollowsOnStandardError) {
  const std::string pointer = "詳しくは 'chat3 --help' を実行してください。\n";
  struct Case {
    const char* tail;
    std::string message, on_stderr;
  } cases[] = {
      {"--bogus", "--BOGUS" + BAD, pointer},
      {"/T5", "/T5" + BAD, pointer},
      {"/E", "環境パスが有りません" + BAD, pointer},
      {"/H x", "x" + BAD, pointer},
      {"/E Q:\\", "環境ファイルのパスが書き込み禁止です。", "chat3: Q:\\ というドライブがありません\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    TestSystem t(false);
    t.rs.command_tail.assign(sj(c.tail));
    EXPECT_EQ(run_program(t.rs, t.machine), 1);
    EXPECT_EQ(t.machine.stdout_output, c.message + "\r\n\a");
    EXPECT_EQ(t.machine.stderr_output, c.on_stderr);
  }
}

TEST_F(CommandLineTest, EnvironmentDirectory) {
  EXPECT_EQ(parse(""), "");
  EXPECT_EQ(rs.paths.environment_dir.str(), "C:\\PROG\\");  // the program directory
}

TEST_F(CommandLineTest, EnvironmentDirectoryFromOptionE) {
  struct Case {
    const char* tail;
    const char* dir;
  } cases[] = {
      {"/E C:", "C:"}, {"/E d:\\chat", "D:\\CHAT\\"}, {"/Ed:\\chat\\", "D:\\CHAT\\"}, {"/e D:", "D:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.tail), "") << c.tail;
    EXPECT_EQ(rs.paths.environment_dir.str(), c.dir) << c.tail;
  }
}

// A host path is taken as the DOS path of the drive that holds it, its names as the host
// spells them; relative ones start from the working directory, "~" is the home directory.
TEST_F(CommandLineTest, OptionETakesHostPaths) {
  std::filesystem::create_directories(t.root + "/prog/MixedCase");
  std::filesystem::create_directories(t.root + "/home/chat");
  t.machine.cwd = t.root + "/prog";
  t.machine.env["HOME"] = t.root + "/home";
  const std::string root = t.root;
  struct Case {
    std::string tail;
    const char* dir;
  } cases[] = {
      {"/E " + root + "/d/chat", "D:\\CHAT\\"},   // the drive with the longest root holds it
      {"/E" + root + "/prog/", "C:\\PROG\\"},     // attached
      {"/E .", "C:\\PROG\\"},
      {"/E ..", "C:\\"},
      {"/E ../d/chat", "D:\\CHAT\\"},
      {"/E ~", "C:\\HOME\\"},
      {"/E ~/chat", "C:\\HOME\\CHAT\\"},
      {"/E " + root + "/prog/MixedCase", "C:\\PROG\\MIXEDCASE\\"},
      // "/h" and "/H" inside the path are not the pattern option.
      {"/E " + root + "/home/chat", "C:\\HOME\\CHAT\\"},
      {"/E" + root + "/Home/chat", "C:\\HOME\\CHAT\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.tail), "") << c.tail;
    EXPECT_EQ(rs.paths.environment_dir.str(), c.dir) << c.tail;
  }
  rs.settings.options = CommandOptions{};
  EXPECT_EQ(parse("/E " + root + "/home/chat /H <>"), "");
  EXPECT_EQ(rs.paths.environment_dir.str(), "C:\\HOME\\CHAT\\");
  EXPECT_EQ(rs.settings.options.extra_pattern.str(), "<>");
  const std::string refused[] = {"/E /nowhere", "/E " + root + "/r", "/E " + root + "/none", "/E ~/none"};
  for (const std::string& tail : refused)
    EXPECT_EQ(parse(tail), "環境ファイルのパスが書き込み禁止です。") << tail;
}

TEST_F(CommandLineTest, PatternOptionTakesTheRestOfTheLine) {
  struct Case {
    const char* tail;
    const char* pattern;
    uint16_t time_option;
  } cases[] = {
      {"/H \"(,) [::]\"", "(,) [::]", 0},
      {"/T1 /H <>", "<>", 2},
      {"/h <>", "<>", 0},
      {"/H", "", 0},
      {"/H \"  <> \"", "<> ", 0},     // leading blanks go once more after the quotes
      {"/H　<>　", "<>", 0},           // full-width blanks trimmed too
      {"/H /T1", "/T1", 0},           // the option loop never sees it
      {"/T2/H<>", "<>", 3},           // "/T2" keeps what came before "/H": "2" is its number
  };
  for (const Case& c : cases) {
    rs.settings.options = CommandOptions{};
    EXPECT_EQ(parse(c.tail), "") << c.tail;
    EXPECT_EQ(sjis_to_utf8(rs.settings.options.extra_pattern.view()), c.pattern) << c.tail;
    EXPECT_EQ(rs.settings.options.time_option, c.time_option) << c.tail;
  }
}

TEST_F(CommandLineTest, ATailOver80BytesIsNotTaken) {
  const std::string tail = "/B800" + std::string(76, ' ');
  ASSERT_EQ(tail.size(), 81u);
  EXPECT_EQ(parse(tail), "");
  EXPECT_EQ(rs.settings.options.backlog_option, 0);
  EXPECT_FALSE(usage_asked(std::string(80, ' ') + "?"));
  EXPECT_EQ(parse("/B800" + std::string(75, ' ')), "/B800" + BAD);
}

TEST(Usage, AskedWhenTheLastCharacterIsAQuestionMark) {
  struct Case {
    const char* tail;
    bool asked;
  } cases[] = {{"/?", true}, {"/T3 ?", true}, {"   ?", true}, {"　?", true}, {"?", true},
               {"/? ", false}, {"", false}, {"/T3", false}, {"？", false}};
  for (const Case& c : cases) EXPECT_EQ(usage_asked(sj(c.tail)), c.asked) << c.tail;
}

TEST(LinuxWords, HelpAndVersionAmongTheWordsBeforeThePattern) {
  struct Case {
    const char* tail;
    InfoRequest asked;
  } cases[] = {
      {"--help", InfoRequest::help},        {"-h", InfoRequest::help},
      {"/T3 --help /C", InfoRequest::help}, {"--version", InfoRequest::version},
      {"/F -h", InfoRequest::help},         {"--HELP", InfoRequest::none},
      {"-H", InfoRequest::none},            {"--helpme", InfoRequest::none},
      {"--verbose", InfoRequest::none},     {"/H -h", InfoRequest::none},
      {"/T1 /H <> --version", InfoRequest::none}, {"", InfoRequest::none},
      {"/E /home/-h", InfoRequest::none},
  };
  for (const Case& c : cases) EXPECT_EQ(info_asked(sj(c.tail)), c.asked) << c.tail;
  // A tail the parser would not take is not looked at for these words either.
  EXPECT_EQ(info_asked(std::string(80, ' ') + "-h"), InfoRequest::none);
}

TEST_F(CommandLineTest, OtherDoubleDashWordsKeepTheBadOptionError) {
  EXPECT_EQ(parse("--verbose"), "--VERBOSE" + BAD);
  EXPECT_EQ(parse("/T1 --HELP"), "--HELP" + BAD);
  EXPECT_EQ(parse("-H"), "-H" + BAD);
}

TEST(LinuxWords, HelpIsTheUsageThenTheEnvironmentAndTheFiles) {
  const std::string help = sjis_to_utf8(help_text(HostDirs{"/opt/chat3", "/opt/chat3", "/opt/chat3", false}));
  // The usage lines first, each ended by a plain line end: "\r\nL1...\r\nL13\r\n" becomes "L1\n...L13\n".
  std::string usage = USAGE;
  for (size_t at; (at = usage.find("\r\n")) != std::string::npos;) usage.replace(at, 2, "\n");
  usage = usage.substr(1);
  ASSERT_EQ(help.substr(0, usage.size()), usage);
  EXPECT_EQ(help.substr(usage.size(), 3), "/F ");  // the two options the usage lines leave out
  EXPECT_EQ(help.find('\r'), std::string::npos);
  for (const char* name : {"CHAT_PORT1", "CHAT_PORT2", "CHAT_LINE_FD", "CHAT_DRIVES", "FEPON", "COMSPEC",
                           "CHAT3.KEY", "CHAT3.HLP", "CHAT.SEL", "HANDLE.TXT", "CHAT.ENV", "CHAT.MES"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
  EXPECT_EQ(help.back(), '\n');
  EXPECT_EQ(version_text().rfind("chat3 ", 0), 0u);
  EXPECT_EQ(version_text().back(), '\n');
}

TEST(LinuxWords, HelpEndsWithWhereTheFilesAre) {
  const struct {
    HostDirs dirs;
    std::string tail;
  } cases[] = {
      {{"/opt/chat3", "/opt/chat3", "/opt/chat3", false}, "ファイルの場所: /opt/chat3 (プログラムと同じ場所)\n"},
      {{"/usr/bin", "/home/u/.config/chat3", "/usr/share/chat3", true},
       "ファイルの場所: /home/u/.config/chat3\n  CHAT3.KEY, CHAT3.HLP が無ければ /usr/share/chat3 から読む\n"},
      {{"/opt/c", "/home/u/.config/chat3", "/opt/c", false}, "ファイルの場所: /home/u/.config/chat3 (プログラムと同じ場所)\n"},
      // A host name in UTF-8, and one with a control byte in it, spelt out.
      {{"/usr/bin", "/home/表/.config/chat3", "/usr/share/chat3", true},
       "ファイルの場所: /home/表/.config/chat3\n  CHAT3.KEY, CHAT3.HLP が無ければ /usr/share/chat3 から読む\n"},
      {{"/x", "/home/a\x1b]0;t\x07/.config/chat3", "/x", true}, "ファイルの場所: /home/a^[]0;t^G/.config/chat3\n  CHAT3.KEY, CHAT3.HLP が無ければ /x から読む\n"},
  };
  for (const auto& c : cases) {
    const std::string help = sjis_to_utf8(help_text(c.dirs));
    ASSERT_GE(help.size(), c.tail.size());
    EXPECT_EQ(help.substr(help.size() - c.tail.size()), c.tail) << c.dirs.user;
  }
}

TEST(Usage, ThirteenLinesEachAfterCrLf) {
  EXPECT_EQ(sjis_to_utf8(usage_text()), USAGE);
  // The wide gaps are full-width spaces, "ﾊﾟｽ名" half-width katakana.
  EXPECT_NE(usage_text().find("/C\x81\x40"), std::string::npos);
  EXPECT_NE(usage_text().find("/E \xCA\xDF\xBD"), std::string::npos);
}

TEST(Usage, WrittenToStandardOutput) {
  TestSystem t(false);
  t.rs.platform.machine = &t.machine;
  t.rs.command_tail.assign("/T3 ?");
  EXPECT_TRUE(show_usage_if_asked(t.rs));
  EXPECT_EQ(t.machine.stdout_output, USAGE);
  t.rs.command_tail.assign("/T3");
  EXPECT_FALSE(show_usage_if_asked(t.rs));
}

TEST_F(CommandLineTest, ValuesGoIntoTheSettings) {
  rs.env.backlog_lines = 300;
  rs.env.monochrome = 1;
  rs.env.time_mode = 3;
  ASSERT_EQ(parse("/C /K1 /A1 /T0 /B10"), "");
  apply_command_line(rs);
  EXPECT_EQ(rs.env.monochrome, 0);
  EXPECT_EQ(rs.env.fep_control, 1);
  EXPECT_EQ(rs.env.letter_keys, 1);
  EXPECT_EQ(rs.env.time_mode, 0);
  EXPECT_EQ(rs.env.backlog_lines, 25);

  Environment untouched;
  untouched.monochrome = 1;
  untouched.backlog_lines = 300;
  rs.env = untouched;
  rs.settings.options = CommandOptions{};
  ASSERT_EQ(parse("/F"), "");
  apply_command_line(rs);
  EXPECT_EQ(rs.env.monochrome, 1);
  EXPECT_EQ(rs.env.backlog_lines, 300);
  ASSERT_EQ(parse("/M /B500"), "");
  apply_command_line(rs);
  EXPECT_EQ(rs.env.monochrome, 1);
  EXPECT_EQ(rs.env.backlog_lines, 500);
}

TEST_F(CommandLineTest, ThePatternIsAppendedEachTimeWhileItFits) {
  rs.env.delimiter_list.assign(sj("(,) [::] ～<>"));
  ASSERT_EQ(parse("/H <>"), "");
  append_extra_pattern(rs);
  EXPECT_EQ(sjis_to_utf8(rs.env.delimiter_list.view()), "(,) [::] ～<> <>");
  rs.env.delimiter_list.assign(std::string(78, 'x'));
  append_extra_pattern(rs);  // the blank fits, the pattern does not
  EXPECT_EQ(rs.env.delimiter_list.view(), std::string(78, 'x') + " ");
  ASSERT_EQ(parse("/T1"), "");
  rs.env.delimiter_list.assign("(,)");
  append_extra_pattern(rs);
  EXPECT_EQ(rs.env.delimiter_list.view(), "(,)");
}

}  // namespace
}  // namespace chat3
