// The directory prompt and the file prompt: completing what was typed, the checks, asking
// again after a refusal, Escape, and the window over rows 21 to 23.
#include <gtest/gtest.h>

#include <string>

#include "files/path_text.h"
#include "prompt_fixture.h"

namespace chat3 {
namespace {

const std::string ESC = "\x1b";

struct Prompts : ::testing::Test, PromptFixture {
  PathAnswer directory(std::string_view current = "") { return path_prompt(rs.disk, screen, "DIR", current); }
  PathAnswer file(std::string_view current = "") { return file_prompt(rs.disk, screen, "SEL", current, ".SEL"); }
};

TEST(PathTexts, DirectoryAnswersAreCompleted) {
  struct Case {
    const char* typed;
    const char* completed;
  } cases[] = {
      {"b", "b:"},           {"Z", "Z:"},         {"C:\\LOG", "C:\\LOG\\"}, {"C:\\LOG\\", "C:\\LOG\\"},
      {"", ""},              {"C:", "C:"},        {"LOG", "LOG\\"},         {"1", "1\\"},
      // A trail byte that looks like "\" ends no directory: "ソ" is 0x83 0x5C.
      {"\x83\x5c", "\x83\x5c\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(completed_directory(c.typed).str(), c.completed) << c.typed;
}

TEST(PathTexts, DefaultExtensionOnlyForANameWithoutOne) {
  struct Case {
    const char* typed;
    const char* path;
  } cases[] = {
      {"MEMBERS", "MEMBERS.SEL"},
      {"MEMBERS.TXT", "MEMBERS.TXT"},
      {"C:\\SEL.D\\MEMBERS", "C:\\SEL.D\\MEMBERS.SEL"},  // a "." in a directory does not count
      {"C:MEMBERS", "C:MEMBERS.SEL"},
      {"MEMBERS.", "MEMBERS."},
  };
  for (const Case& c : cases) EXPECT_EQ(with_default_extension(c.typed, ".SEL").str(), c.path) << c.typed;
}

TEST_F(Prompts, DirectoryAnswersAreCompletedAndChecked) {
  mkdir("log");
  mkdir("d/sub");
  struct Case {
    const char* current;
    const char* typed;
    const char* path;
  } cases[] = {
      {"", "d\r", "d:"},
      {"", "C:\\LOG\r", "C:\\LOG\\"},
      {"C:\\LO", "G\r", "C:\\LOG\\"},  // the current value stands as if typed
      {"", "\r", ""},                  // the empty directory: the current one
      {"", "D:SUB\r", "D:SUB\\"},
  };
  for (const Case& c : cases) {
    keys({c.typed});
    const PathAnswer a = directory(c.current);
    EXPECT_TRUE(a.accepted) << c.typed;
    EXPECT_EQ(a.path.str(), c.path) << c.typed;
  }
  EXPECT_EQ(bells_rung(t), 0);
  EXPECT_FALSE(error_pending(p));
}

// A directory written as the host writes it is taken as the DOS path of the drive that holds
// it: relative ones from the current directory, "~" the home directory.
TEST_F(Prompts, HostDirectoriesAreTakenAsTheirDosPaths) {
  mkdir("log");
  mkdir("d/sub");
  t.machine.env["HOME"] = t.root + "/log";
  ASSERT_TRUE(change_directory(p, "C:\\LOG"));
  const std::string root = t.root;
  struct Case {
    std::string typed;
    const char* path;
  } cases[] = {
      {root + "/log", "C:\\LOG\\"},
      {root + "/d/sub/", "D:\\SUB\\"},  // the drive with the longest root holds it
      {root, "C:\\"},
      {"~", "C:\\LOG\\"},
      {"~/../d", "D:\\"},
      {".", "C:\\LOG\\"},
      {"..", "C:\\"},
      {"../d/sub", "D:\\SUB\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    keys({c.typed + "\r"});
    const PathAnswer a = directory();
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.path.str(), c.path);
  }
  EXPECT_EQ(bells_rung(t), 0);
  EXPECT_FALSE(error_pending(p));
}

// Refused host directories say why, and the prompt comes back with the text as typed.
TEST_F(Prompts, AHostDirectoryOutsideEveryDriveIsToldSo) {
  mkdir("log");
  struct Case {
    std::string typed;
    const char* message;
  } cases[] = {
      {"/", "どのドライブにも入っていないパスです"},  // C: is the test's directory, not the host root
      {"/usr/share", "どのドライブにも入っていないパスです"},
      {t.root + "/nowhere", "パス名に誤りが有ります"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    t.machine.terminal_output.clear();
    const int bells = bells_rung(t);
    keys({c.typed + "\r", std::string(c.typed.size(), '\x08') + "C:\\LOG\r"});
    EXPECT_EQ(directory().path.str(), "C:\\LOG\\");
    EXPECT_TRUE(showed(c.message));
    EXPECT_EQ(bells_rung(t), bells + 1);
  }
}

TEST_F(Prompts, AWrongDirectoryIsRefusedAndAskedAgainAsTyped) {
  mkdir("log");
  const std::string refused = "パス名に誤りが有ります";
  // Backspace seven times takes "NOWHERE" off the text that comes back.
  for (const char* wrong : {"C:\\NOWHERE\r", "q\r"}) {
    SCOPED_TRACE(wrong);
    t.machine.terminal_output.clear();
    const int bells = bells_rung(t);
    const std::string typed = std::string(wrong).substr(0, std::string(wrong).size() - 1);
    keys({wrong, std::string(typed.size(), '\x08') + "C:\\LOG\r"});
    const PathAnswer a = directory();
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.path.str(), "C:\\LOG\\");
    EXPECT_TRUE(showed(refused));
    EXPECT_EQ(bells_rung(t), bells + 1);
  }
}

TEST_F(Prompts, ADirectoryOfMoreThan63BytesIsRefused) {
  const std::string name59(59, 'N');  // "C:\" + 59 + "\" = 63 bytes
  mkdir(name59);
  mkdir(name59 + "N");
  keys({"C:\\" + name59 + "\r"});
  EXPECT_EQ(directory().path.str(), "C:\\" + name59 + "\\");
  keys({"C:\\" + name59 + "N\r", ESC, ESC});  // the text comes back: one Escape empties it
  EXPECT_FALSE(directory().accepted);
  EXPECT_TRUE(showed("パス名に誤りが有ります"));
}

TEST_F(Prompts, EscapeCancelsAndTheRowsComeBack) {
  t.machine.env["FEPON"] = "fep-on";
  t.machine.env["FEPOFF"] = "fep-off";
  rs.env.fep_control = 1;
  at(p, 22, 1);
  put_text(p, "the input line");
  const Grid before = p.console.grid;
  keys({"abc", ESC, ESC});  // the first Escape empties the field, the second cancels it
  const PathAnswer a = directory("C:\\");
  EXPECT_FALSE(a.accepted);
  EXPECT_TRUE(a.path.empty());
  EXPECT_TRUE(p.console.grid == before);
  EXPECT_EQ(t.machine.detached, (std::vector<std::string>{"fep-off", "fep-on"}));
  EXPECT_EQ(rs.screen.keyboard_mode, KeyboardMode::input_line);
}

// Rows 21 (as text) and 22 (as bytes) as the Enter that ends the dialog finds them.
std::string seen_title_row, seen_field_row;
void (*real_dispatch)(void*) = nullptr;
void note_rows_then_dispatch(void* context) {
  const RunState& rs = *static_cast<RunState*>(context);
  if (rs.screen.current_key == 13) {
    seen_title_row = row_utf8(rs.platform, 21);
    seen_field_row = row_bytes(rs.platform, 22);
  }
  real_dispatch(context);
}

TEST_F(Prompts, TheFileWindowCarriesItsTitleAndTheFieldStartsWithTheValue) {
  touch("MEMBERS.SEL");
  seen_title_row.clear();
  real_dispatch = rs.screen.hooks.dispatch_key;
  rs.screen.hooks.dispatch_key = note_rows_then_dispatch;
  keys({"\r"});
  const PathAnswer a = file("MEMBERS");
  rs.screen.hooks.dispatch_key = real_dispatch;
  EXPECT_EQ(a.path.str(), "MEMBERS.SEL");
  const std::string title = "SEL　（パス名を付けてもよい）";
  EXPECT_NE(seen_title_row.find(title), std::string::npos) << seen_title_row;
  // The frame stands in columns 9 and 75, the field starts at column 10.
  EXPECT_EQ(seen_field_row.substr(0, 8), std::string(8, ' '));
  EXPECT_EQ(static_cast<uint8_t>(seen_field_row[8]), FRAME_VERTICAL);
  EXPECT_EQ(seen_field_row.substr(9, 8), "MEMBERS ");
  EXPECT_EQ(static_cast<uint8_t>(seen_field_row[74]), FRAME_VERTICAL);
  EXPECT_EQ(seen_field_row.substr(75), std::string(5, ' '));
}

TEST_F(Prompts, FileAnswersGetTheDefaultExtensionAndMustExist) {
  touch("MEMBERS.SEL");
  touch("MEMBERS.TXT");
  touch("sel.d/LIST.SEL");
  touch("members_of_the_evening.sel");  // names longer than a DOS name
  touch("今夜のメンバー.sel");
  struct Case {
    std::string typed;
    std::string path;
  } cases[] = {
      {"MEMBERS\r", "MEMBERS.SEL"},
      {"members.txt\r", "members.txt"},
      {"C:\\SEL.D\\LIST\r", "C:\\SEL.D\\LIST.SEL"},
      {"members_of_the_evening\r", "members_of_the_evening.SEL"},
      {"今夜のメンバー\r", sj("今夜のメンバー.SEL")},
  };
  for (const Case& c : cases) {
    keys({c.typed});
    const PathAnswer a = file();
    EXPECT_TRUE(a.accepted) << c.typed;
    EXPECT_EQ(a.path.str(), c.path) << c.typed;
  }
  EXPECT_EQ(bells_rung(t), 0);
}

TEST_F(Prompts, HostFilePathsAreTakenAsTheirDosPaths) {
  touch("sel.d/list.sel");
  touch("sel.d/other.txt");
  t.machine.env["HOME"] = t.root + "/sel.d";
  struct Case {
    std::string typed;
    const char* path;
  } cases[] = {
      {t.root + "/sel.d/list", "C:\\SEL.D\\LIST.SEL"},
      {"~/other.txt", "C:\\SEL.D\\OTHER.TXT"},
      {"./sel.d/list.sel", "C:\\SEL.D\\LIST.SEL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    keys({c.typed + "\r"});
    const PathAnswer a = file();
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.path.str(), c.path);
    EXPECT_TRUE(file_exists(p, a.path.view()));
  }
  t.machine.terminal_output.clear();
  keys({"/etc/passwd\r", ESC, ESC});
  EXPECT_FALSE(file().accepted);
  EXPECT_TRUE(showed("どのドライブにも入っていないパスです"));
}

TEST_F(Prompts, AFileAnswerIsAskedAgainUntilItNamesAFile) {
  touch("MEMBERS.SEL");
  mkdir("DIR.SEL");
  struct Case {
    const char* typed;
    const char* message;  // "" asks again without a word
  } cases[] = {
      {"\r", ""},
      {"NOTHING\r", "ファイルが有りません"},
      {"DIR\r", "ファイルが有りません"},  // a directory is no file
      {"A:LIST\r", "ドライブ(A:)がアクセスできない"},
      {"Q:LIST\r", "ドライブ(Q:)が存在しません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    t.machine.terminal_output.clear();
    const int bells = bells_rung(t);
    const size_t typed_bytes = std::string(c.typed).size() - 1;
    keys({c.typed, std::string(typed_bytes, '\x08') + "MEMBERS\r"});
    const PathAnswer a = file();
    EXPECT_EQ(a.path.str(), "MEMBERS.SEL");
    EXPECT_EQ(bells_rung(t), bells + (*c.message ? 1 : 0));
    if (*c.message) {
      EXPECT_TRUE(showed(c.message));
    }
    EXPECT_FALSE(error_pending(p));
  }
}

TEST_F(Prompts, EscapeCancelsTheFilePrompt) {
  keys({ESC});
  EXPECT_FALSE(file().accepted);
}

}  // namespace
}  // namespace chat3
