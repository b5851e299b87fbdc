// The file chooser: what a directory lists, the title, walking subdirectories and drives,
// reopening where it was left, and a drive that is not ready.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "files/path_text.h"
#include "prompt_fixture.h"

namespace chat3 {
namespace {

const std::string ESC = "\x1b";
const std::string DOWN = "\x1b[B";
const std::string ENTER = "\r";

std::string downs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += DOWN;
  return s;
}

TEST(ChooserTexts, TitleKeepsTheEndOfALongDirectory) {
  const std::string kan = sj("漢");
  struct Case {
    char drive;
    std::string directory, title;
  } cases[] = {
      {'A', "\\DATA\\LOG\\2024\\OCT\\", "A:･･OG\\2024\\OCT\\"},
      {'C', "\\", "C:\\"},
      {'C', "\\ABCDEFGHIJKL\\", "C:\\ABCDEFGHIJKL\\"},  // 14 bytes stay whole
      {'C', "\\ABCDEFGHIJKLM\\", "C:･･CDEFGHIJKLM\\"},
      // The last 12 bytes would begin inside 漢: the title keeps 11.
      {'C', "\\A" + kan + "BCDEFGHIJK\\", "C:･･BCDEFGHIJK\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chooser_title(c.drive, c.directory).str(), sj(c.title)) << c.directory;
}

TEST(ChooserTexts, ItemsAndProgramFiles) {
  struct Case {
    const char* name;
    uint8_t attributes;
    const char* item;
    bool program;
  } cases[] = {
      {"NOTE.TXT", ATTR_ARCHIVE, "NOTE TXT", false}, {"CHAT3.EXE", ATTR_ARCHIVE, "CHAT3 EXE", true},
      {"GO.COM", ATTR_ARCHIVE, "GO COM", true},      {"TOOLS.EXE", ATTR_DIRECTORY, "TOOLS EXE", false},
      {"README", ATTR_ARCHIVE, "README", false},     {"..", ATTR_DIRECTORY, "..", false},
      {"A.B.COM", ATTR_ARCHIVE, "A.B COM", true},    {"COM", ATTR_ARCHIVE, "COM", false},
  };
  for (const Case& c : cases) {
    FindEntry e;
    e.name.assign(c.name);
    e.attributes = c.attributes;
    EXPECT_EQ(chooser_item(c.name).str(), c.item) << c.name;
    EXPECT_EQ(is_program_file(e), c.program) << c.name;
  }
}

// The program directory C:\CHAT\ holds programs, a text, a name with a blank, a name without
// an extension, a directory that looks like a program and a subdirectory.
struct FileChooser : ::testing::Test, PromptFixture {
  FileChooserState& fc = rs.files.chooser;
  ChooserState& c = rs.screen.chooser;

  FileChooser() {
    for (const char* f : {"chat/CHAT3.EXE", "chat/GO.COM", "chat/NOTE.TXT", "chat/my notes.txt", "chat/readme",
                          "chat/sub/INNER.TXT", "d/ON_D.TXT"})
      touch(f);
    mkdir("chat/tools.exe");
    rs.paths.program_dir.assign("C:\\CHAT\\");
  }
  PathAnswer choose() { return file_chooser(rs.files.chooser, rs.disk, screen, rs.paths.program_dir.view(), 24, 70); }
  std::vector<std::string> items() const {
    std::vector<std::string> out;
    for (int i = 0; i < c.item_count; ++i) out.push_back(c.items[i].str());
    return out;
  }
};

TEST_F(FileChooser, ListsTheDirectoryWithoutProgramsAndGivesThePickedPath) {
  keys({downs(4) + ENTER});
  const PathAnswer a = choose();
  EXPECT_EQ(c.title.str(), "C:\\CHAT\\");
  EXPECT_EQ(items(), (std::vector<std::string>{sj("ドライブ切り換え"), ".", "..", "NOTE TXT", "MY NOTES TXT",
                                                "README", "SUB", "TOOLS EXE"}));
  const bool directories[] = {false, true, true, false, false, false, true, true};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fc.is_directory[i], directories[i]) << i;
  ASSERT_TRUE(a.accepted);
  EXPECT_EQ(a.path.str(), "C:\\CHAT\\my notes.txt") << "as the host spells it";
  EXPECT_TRUE(file_exists(p, a.path.view()));
  EXPECT_EQ(fc.last_file_choice, 5);
}

// A Linux directory holds names longer than a DOS name, Japanese ones among them: they are
// listed in their place, and picking one gives a path that opens.
TEST_F(FileChooser, NamesLongerThanADosNameAreListedAndOpen) {
  touch("chat/a_very_long_file_name.text");
  touch("chat/日本語のファイル名です.txt");
  touch("chat/longdirectoryname/IN.TXT");
  keys({downs(10) + ENTER});
  const PathAnswer japanese = choose();
  EXPECT_EQ(items(), (std::vector<std::string>{sj("ドライブ切り換え"), ".", "..", "NOTE TXT", "A_VERY_LONG_FILE_NAME TEXT",
                                                "LONGDIRECTORYNAME", "MY NOTES TXT", "README", "SUB", "TOOLS EXE",
                                                sj("日本語のファイル名です TXT")}));
  EXPECT_TRUE(fc.is_directory[5]);
  ASSERT_TRUE(japanese.accepted);
  EXPECT_EQ(japanese.path.str(), sj("C:\\CHAT\\日本語のファイル名です.txt"));
  EXPECT_TRUE(file_exists(p, japanese.path.view()));

  // Back on item 11: up to the long directory (item 6), then its IN.TXT (item 4).
  keys({std::string("\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A") + ENTER, downs(3) + ENTER});
  const PathAnswer inner = choose();
  EXPECT_EQ(c.title.str(), sj("C:･･RECTORYNAME\\"));
  ASSERT_TRUE(inner.accepted);
  EXPECT_EQ(inner.path.str(), "C:\\CHAT\\LONGDIRECTORYNAME\\IN.TXT");
  EXPECT_TRUE(file_exists(p, inner.path.view()));
}

// The chooser hands on its directory and the name as one DOS path, so a host name holding
// what that path would read as a separator, a drive or a control is not offered: picked, it
// would open another file (here SECRET.TXT two levels up) or enter another directory.
TEST_F(FileChooser, NamesThatAreNoDosNameComponentAreNotOffered) {
  touch("SECRET.TXT");
  for (const char* f : {"chat/sub/a\\..\\..\\SECRET.TXT", "chat/sub/x:y.txt", "chat/sub/bell\a.txt",
                        "chat/sub/esc\x1b[2J.txt", "chat/sub/\xe3\x82\xbd.txt"})  // the last one: ソ.txt
    touch(f);
  mkdir("chat/sub/up\\..\\..");
  fc.chooser_dir.assign("C:\\CHAT\\SUB\\");
  keys({ESC});
  EXPECT_FALSE(choose().accepted);
  std::vector<std::string> listed = items();
  std::sort(listed.begin() + 1, listed.end());
  // "ソ" is 0x83 0x5C in Shift-JIS: a trail byte like "\" is no separator.
  EXPECT_EQ(listed, (std::vector<std::string>{sj("ドライブ切り換え"), ".", "..", "INNER TXT", sj("ソ TXT")}));
}

// A subdirectory whose path would not fit the chooser's directory is refused with a word;
// the chooser stays where it was instead of falling back to the root.
TEST_F(FileChooser, ASubdirectoryTooDeepToNameIsRefusedWhereItIs) {
  const std::string d(40, 'D'), e(40, 'E');
  touch("chat/" + d + "/" + e + "/X.TXT");
  keys({downs(3) + ENTER, downs(3) + ENTER, ESC});  // DDD..., then EEE..., both item 4
  EXPECT_FALSE(choose().accepted);
  EXPECT_TRUE(showed("パス名に誤りが有ります"));
  EXPECT_EQ(c.title.str(), sj("C:･･DDDDDDDDDDD\\"));
  EXPECT_EQ(fc.chooser_dir.str(), "C:\\CHAT\\" + d + "\\");
  EXPECT_EQ(current_directory(p, 'C').str(), "\\CHAT\\" + d);
  EXPECT_EQ(fc.last_file_choice, 4);
}

TEST_F(FileChooser, ASubdirectoryAndBackComeBackWithTheCursorOnItemOne) {
  // SUB is item 7; in it ".." is item 3; back in \CHAT\ Escape leaves.
  keys({downs(6) + ENTER, downs(2) + ENTER, ESC});
  const PathAnswer a = choose();
  EXPECT_FALSE(a.accepted);
  EXPECT_EQ(c.title.str(), "C:\\CHAT\\");
  EXPECT_EQ(c.page_cursor, 1);
  EXPECT_EQ(fc.last_file_choice, 1);
  EXPECT_EQ(fc.chooser_dir.str(), "C:\\CHAT\\");
  EXPECT_EQ(current_directory(p, 'C').str(), "\\CHAT");
}

TEST_F(FileChooser, ItReopensWhereItWasLeft) {
  keys({downs(6) + ENTER, downs(3) + ENTER});  // SUB, then INNER.TXT (item 4)
  const PathAnswer first = choose();
  EXPECT_EQ(first.path.str(), "C:\\CHAT\\SUB\\INNER.TXT");
  EXPECT_EQ(c.title.str(), "C:\\CHAT\\SUB\\");
  // Moved away meanwhile: the chooser goes back, and Enter takes the item picked last.
  ASSERT_TRUE(change_directory(p, "\\"));
  keys({ENTER});
  const PathAnswer again = choose();
  EXPECT_EQ(again.path.str(), "C:\\CHAT\\SUB\\INNER.TXT");
  EXPECT_TRUE(file_exists(p, again.path.view()));
}

TEST_F(FileChooser, AnotherDriveIsAskedForAndEscapeThereKeepsTheDirectory) {
  keys({ENTER, ESC,               // the drive question cancelled: back in \CHAT\ on item 1
        ENTER, "d" + ENTER,       // drive D
        downs(1) + ENTER});       // ON_D.TXT, after the drive item (D: is a root: no "." nor "..")
  const PathAnswer a = choose();
  EXPECT_EQ(c.title.str(), "D:\\");
  ASSERT_TRUE(a.accepted);
  EXPECT_EQ(a.path.str(), "d:ON_D.TXT");
  EXPECT_TRUE(file_exists(p, a.path.view()));
  EXPECT_EQ(current_drive(p), 'D');
  EXPECT_TRUE(showed("パス名（ドライブ指定可）"));
}

TEST_F(FileChooser, TheDriveQuestionTakesAHostDirectory) {
  keys({ENTER, t.root + "/chat/sub" + ENTER, downs(3) + ENTER});  // the drive item, then INNER.TXT
  const PathAnswer a = choose();
  EXPECT_EQ(c.title.str(), "C:\\CHAT\\SUB\\");
  ASSERT_TRUE(a.accepted);
  EXPECT_EQ(a.path.str(), "C:\\CHAT\\SUB\\INNER.TXT");
  EXPECT_TRUE(file_exists(p, a.path.view()));
}

TEST_F(FileChooser, ALongDirectoryIsShortenedInTheTitle) {
  touch("d/data/log/2024/oct/X.TXT");
  fc.chooser_dir.assign("D:\\DATA\\LOG\\2024\\OCT\\");
  keys({ESC});
  EXPECT_FALSE(choose().accepted);
  EXPECT_EQ(c.title.str(), sj("D:･･OG\\2024\\OCT\\"));
}

TEST_F(FileChooser, ADriveNotReadyIsReportedAndAnotherAskedFor) {
  rs.paths.program_dir.assign("A:\\");
  keys({"C:\\CHAT" + ENTER, downs(3) + ENTER});
  const PathAnswer a = choose();
  EXPECT_TRUE(showed("ドライブ(A:)がアクセスできない"));
  EXPECT_EQ(a.path.str(), "C:\\CHAT\\NOTE.TXT");
  EXPECT_FALSE(error_pending(p));
}

TEST_F(FileChooser, EscapeInTheQuestionAfterARefusalLeavesTheChooser) {
  fc.chooser_dir.assign("A:\\");
  keys({ESC});
  const PathAnswer a = choose();
  EXPECT_FALSE(a.accepted);
  EXPECT_EQ(fc.chooser_dir.str(), "A:\\");
  EXPECT_EQ(current_drive(p), 'C');
}

TEST_F(FileChooser, ADirectoryOfManyEntriesFillsEightyItems) {
  for (int i = 0; i < 100; ++i) touch("many/F" + std::to_string(100 + i) + ".TXT");
  fc.chooser_dir.assign("C:\\MANY\\");
  keys({ESC});
  EXPECT_FALSE(choose().accepted);
  EXPECT_EQ(c.item_count, 80);
  // The drive item, "." and "..", then the files in order up to the 77th.
  EXPECT_EQ(c.items[79].str(), "F176 TXT");
  EXPECT_EQ(fc.item_names[79].str(), "F176.TXT");
}

// A large directory: what was listed is given back once the chooser closes, and the picked
// name, in whatever case the host spells it, opens without the directory listed again.
TEST_F(FileChooser, ItHoldsNoListAfterItClosesAndAPickOpensWithoutListingAgain) {
  for (int i = 0; i < 2000; ++i) touch("BIG/entry" + std::to_string(10000 + i) + ".txt");
  touch("BIG/a lower.txt");
  touch("BIG/MIXED.Txt");
  fc.chooser_dir.assign("C:\\BIG\\");
  struct Case {
    std::string keys, item;
  } cases[] = {{downs(3) + ENTER, "MIXED TXT"}, {downs(4) + ENTER, "A LOWER TXT"}, {downs(5) + ENTER, "ENTRY10000 TXT"}};
  for (const Case& k : cases) {
    fc.last_file_choice = 1;
    keys({k.keys});
    const int before = t.machine.directory_lists;
    const PathAnswer a = choose();
    ASSERT_TRUE(a.accepted) << k.item;
    EXPECT_EQ(t.machine.directory_lists - before, 1) << "the directory is read once for its list";
    EXPECT_EQ(c.items[fc.last_file_choice - 1].str(), k.item);
    EXPECT_EQ(p.files.find.names.capacity(), 0u) << "no name kept after the chooser closed";
    EXPECT_TRUE(p.files.find.host_dir.empty());
    const int lists = t.machine.directory_lists;
    const int h = open_file(p, a.path.view(), OpenMode::read);
    EXPECT_GE(h, 0) << a.path.str();
    close_file(p, h);
    EXPECT_EQ(t.machine.directory_lists, lists) << k.item << ": listed again to open " << a.path.str();
  }
  keys({ESC});
  EXPECT_FALSE(choose().accepted);
  EXPECT_EQ(p.files.find.names.capacity(), 0u) << "nor after a cancel";
}

}  // namespace
}  // namespace chat3
