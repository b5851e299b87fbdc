#include "disk/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "disk/disk_errors.h"
#include "support/machine_rig.h"

namespace chat3 {
namespace {

// Drive C: the temporary root (with \SUB and \SUB\DEEP), A: a write-protected diskette.
struct PathsTest : ::testing::Test {
  DiskState d;  // outlives the platform's handler
  MachineRig t{false};
  Platform& p = t.p;

  void SetUp() override {
    std::filesystem::create_directories(t.root + "/sub/deep");
    std::filesystem::create_directories(t.root + "/a/dir");
    t.machine.env["CHAT_DRIVES"] = "C=" + t.root + ",A=" + t.root + "/a:ro";
    t.start();
    install_disk_error_handler(d, p);
    d.restart_ready = true;  // a check must stay quiet even inside the main loop
  }
  std::string pending() const { return std::string(pending_error(p)); }
};

TEST_F(PathsTest, AMissingDriveIsStatus3AndNothingChanges) {
  ASSERT_TRUE(change_directory(p, "\\SUB"));
  EXPECT_EQ(drive_status(d, p, 'q'), DRIVE_MISSING);
  EXPECT_EQ(pending(), sj("ドライブ(Q:)が存在しません"));
  EXPECT_EQ(current_drive(p), 'C');
  EXPECT_EQ(current_directory(p, 'C').str(), "\\SUB");
}

TEST_F(PathsTest, AWritableDriveIsStatus0AndNoTestFileIsLeft) {
  EXPECT_EQ(drive_status(d, p, 'C'), DRIVE_OK);
  EXPECT_FALSE(error_pending(p));
  EXPECT_FALSE(t.host_file_exists("$D$D$D$D"));
  EXPECT_EQ(drive_status(d, p, 0), DRIVE_OK);  // the current drive
}

TEST_F(PathsTest, AnExistingTestFileIsLeftAsItWas) {
  t.write_host_file("$D$D$D$D", "somebody's data");
  EXPECT_EQ(drive_status(d, p, 'C'), DRIVE_OK);
  EXPECT_EQ(t.read_host_file("$D$D$D$D"), "somebody's data");
  t.write_host_file("a/$D$D$D$D", "kept");
  EXPECT_EQ(drive_status(d, p, 'A'), DRIVE_WRITE_PROTECTED);
  EXPECT_EQ(t.read_host_file("a/$D$D$D$D"), "kept");
}

// The test file is the program's own name, spelt as it writes it: finding it needs no list of
// the directory (a large one would be read for every check), and a file whose name differs
// only in case is someone else's and stays as it was.
TEST_F(PathsTest, TheCheckListsNoDirectoryAndLeavesANameOfOtherCaseAlone) {
  std::filesystem::create_directories(t.root + "/BIG");
  for (int i = 0; i < 50; ++i) t.write_host_file("BIG/entry" + std::to_string(i), "");
  t.write_host_file("BIG/$d$d$d$d", "somebody's data");
  ASSERT_TRUE(change_directory(p, "\\BIG"));
  const int lists = t.machine.directory_lists;
  EXPECT_EQ(drive_status(d, p, 'C'), DRIVE_OK);
  EXPECT_EQ(drive_status(d, p, 'A'), DRIVE_WRITE_PROTECTED);
  EXPECT_TRUE(drive_writable_at(d, p, "C:\\BIG\\X.TXT"));
  EXPECT_EQ(t.machine.directory_lists, lists);
  EXPECT_EQ(t.read_host_file("BIG/$d$d$d$d"), "somebody's data");
  EXPECT_FALSE(t.host_file_exists("BIG/$D$D$D$D"));
}

TEST_F(PathsTest, AWriteProtectedDiskIsReadableButNotWritableAndNothingShows) {
  const Grid before = p.console.grid;
  EXPECT_EQ(drive_status(d, p, 'A'), DRIVE_WRITE_PROTECTED);
  EXPECT_EQ(pending(), sj("ドライブ(A:)に書き込めない"));
  EXPECT_TRUE(path_readable(d, p, "A:\\DIR\\FILE.TXT"));
  EXPECT_FALSE(error_pending(p));
  EXPECT_FALSE(path_writable(d, p, "A:\\DIR\\FILE.TXT"));
  EXPECT_EQ(pending(), sj("ドライブ(A:)に書き込めない"));
  EXPECT_TRUE(p.console.grid == before);
  EXPECT_FALSE(disk_error_recorded(d));
  EXPECT_FALSE(d.checking_drive);
  EXPECT_EQ(current_drive(p), 'C');
}

TEST_F(PathsTest, DiskErrorsMapToTheirStatus) {
  struct Case {
    int error;
    int status;
    const char* text;
  } cases[] = {
      {ENOMEDIUM, DRIVE_MISSING, "ドライブ(A:)がアクセスできない"},  // an empty diskette drive
      {EIO, DRIVE_DISK_ERROR, "ドライブ(A:)に書き込めない"},          // write fault
  };
  // A write-protected drive refuses before the machine is asked: the faults need A: writable.
  setup_drives(p, "C=" + t.root + ",A=" + t.root + "/a", t.root);
  for (const Case& c : cases) {
    t.machine.faults.clear();
    t.machine.fail(FileOp::create, "$D$D$D$D", c.error);
    EXPECT_EQ(drive_status(d, p, 'A'), c.status) << c.error;
    EXPECT_EQ(pending(), sj(c.text));
    EXPECT_FALSE(disk_error_recorded(d));
  }
}

TEST_F(PathsTest, AMissingDirectoryIsReportedAndCurrentDirectoriesStay) {
  ASSERT_TRUE(set_drive(p, 'A'));
  ASSERT_TRUE(change_directory(p, "\\DIR"));
  ASSERT_TRUE(set_drive(p, 'C'));
  ASSERT_TRUE(change_directory(p, "\\SUB"));
  ASSERT_TRUE(set_drive(p, 'A'));
  EXPECT_FALSE(path_writable(d, p, "C:\\NOWHERE\\LOG"));
  EXPECT_EQ(pending(), sj("(\\NOWHERE\\)が存在しません"));
  EXPECT_EQ(current_drive(p), 'A');
  EXPECT_EQ(current_directory(p, 'A').str(), "\\DIR");
  EXPECT_EQ(current_directory(p, 'C').str(), "\\SUB");
}

TEST_F(PathsTest, ExistingDirectoriesAbsoluteRelativeAndBare) {
  ASSERT_TRUE(change_directory(p, "\\SUB"));
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {
      {"C:\\SUB\\DEEP\\X.LOG", true}, {"c:\\sub\\", true}, {"DEEP\\", true},   // relative to \SUB
      {"C:DEEP\\FILE", true},         {"FILE.TXT", true},  {"C:", true},
      {"C:\\", true},                 {"C:\\SUB\\NONE\\", false},
      {"1:\\", false},                // not a drive part: a directory named "1:" under \SUB
      {"C:\\SUB\\DEEP\\ second word", true},  // only the first word counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_writable(d, p, c.path), c.ok) << c.path;
    EXPECT_EQ(error_pending(p), !c.ok) << c.path;
    EXPECT_EQ(current_directory(p, 'C').str(), "\\SUB") << c.path;
  }
}

// A read-only mount inside a writable drive: its writes fail as the host fails them.
TEST_F(PathsTest, TheTestIsMadeInTheDirectoryChecked) {
  std::filesystem::create_directories(t.root + "/ro/inner");
  t.machine.fail(FileOp::create, t.root + "/ro/", EROFS);
  const std::string protected_text = sj("ドライブ(C:)に書き込めない");
  struct Case {
    const char* current;  // the current directory of C:
    const char* path;
    bool writable;
  } cases[] = {
      {"\\RO", "C:\\SUB\\", true},          // a read-only working directory
      {"\\RO", "C:\\SUB\\DEEP\\X.LOG", true},
      {"\\RO", "FILE.TXT", false},           // the current directory itself
      {"\\RO", "INNER\\", false},            // below it
      {"\\SUB", "C:\\RO\\", false},          // a read-only directory checked from a writable one
      {"\\SUB", "\\RO\\INNER\\", false},
      {"\\SUB", "DEEP\\", true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(change_directory(p, c.current));
    EXPECT_EQ(path_writable(d, p, c.path), c.writable) << c.current << " " << c.path;
    EXPECT_EQ(pending(), c.writable ? "" : protected_text) << c.current << " " << c.path;
    EXPECT_TRUE(path_readable(d, p, c.path)) << c.current << " " << c.path;
    EXPECT_EQ(drive_writable_at(d, p, c.path), c.writable) << c.current << " " << c.path;
    EXPECT_EQ(current_directory(p, 'C').str(), c.current) << c.path;
  }
  for (const char* dir : {"", "sub", "sub/deep", "ro", "ro/inner"})
    EXPECT_FALSE(t.host_file_exists(std::string(dir) + "/$D$D$D$D")) << dir;
  // The drive check alone still tests the current directory.
  ASSERT_TRUE(change_directory(p, "\\RO"));
  EXPECT_EQ(drive_status(d, p, 'C'), DRIVE_WRITE_PROTECTED);
}

TEST(ResolveParentSteps, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"A:\\CHAT\\..\\BIN\\", "A:\\BIN\\"},
      {"A:\\X\\Y\\..\\..\\", "A:\\"},
      {"C:\\HOME\\ME\\CHAT3\\BUILD\\", "C:\\HOME\\ME\\CHAT3\\BUILD\\"},
      {"C:\\A\\B\\..\\C\\..\\D\\", "C:\\A\\D\\"},
      {"A:\\..\\X\\", "A:\\X\\"},  // nothing above the root
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_parent_steps(c.in), c.out) << c.in;
  // A "\" that is the trail byte of a double-byte character starts no step.
  const std::string table = "C:\\\x95\\..\\";  // 表 then ".\"
  EXPECT_EQ(resolve_parent_steps(table), table);
}

TEST(PathHelpers, UpperCasingLeavesDoubleByteCharactersAlone) {
  EXPECT_EQ(upper_ascii("d:\\chat"), "D:\\CHAT");
  const std::string kana_with_lower_trail = "\x83" "a";  // ア: trail byte 'a'
  EXPECT_EQ(upper_ascii("x" + kana_with_lower_trail), "X" + kana_with_lower_trail);
  EXPECT_EQ(directory_part("C:\\LOG\\FILE"), "C:\\LOG\\");
  EXPECT_EQ(directory_part("C:FILE"), "C:");
  EXPECT_EQ(directory_part("FILE"), "");
  EXPECT_EQ(directory_part("C:\\\x95\\"), "C:\\");  // the last "\" is a trail byte
}

}  // namespace
}  // namespace chat3
