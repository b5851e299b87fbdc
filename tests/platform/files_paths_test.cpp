#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

struct Paths : ::testing::Test {
  MachineRig t;
  Platform& p = t.p;

  void SetUp() override {
    t.write_host_file("Data/Notes.txt", "n");
    t.write_host_file("ab.txt", "lower");
    t.write_host_file("AB.TXT", "upper");
    t.write_host_file("Ab.Txt", "mixed");
    t.write_host_file("日記.txt", "utf8 name");
  }
  std::string host_of(std::string_view dos) {
    std::string h;
    EXPECT_TRUE(host_path_of(p, dos, h)) << dos;
    return h;
  }
};

TEST_F(Paths, DosPathsFindTheHostNames) {
  struct Case {
    std::string dos, host;
  };
  const Case cases[] = {
      {"C:\\DATA\\NOTES.TXT", "Data/Notes.txt"},
      {"data\\notes.txt", "Data/Notes.txt"},
      {"C:/Data/./Notes.txt", "Data/Notes.txt"},
      {"c:\\data\\sub\\..\\NOTES.TXT", "Data/Notes.txt"},
      {"C:\\..\\..\\DATA\\NOTES.TXT", "Data/Notes.txt"},  // ".." never leaves the root
      {"C:\\DATA\\NEW.TXT", "Data/NEW.TXT"},                // a new name as written
      {"C:\\DATA\\New.txt", "Data/New.txt"},
      {"C:\\MISSING\\Dir\\x.txt", "MISSING/Dir/x.txt"},
      {"ab.txt", "ab.txt"},    // the exact spelling wins
      {"AB.TXT", "AB.TXT"},
      {"Ab.Txt", "Ab.Txt"},
      {"aB.tXt", "AB.TXT"},    // otherwise the first in byte order
      {sj("日記.TXT"), "日記.txt"},
      {sj("C:\\表.TXT"), "表.TXT"},  // 0x5C as a trail byte is no separator
  };
  for (const Case& c : cases) EXPECT_EQ(host_of(c.dos), t.host(c.host)) << c.dos;
  EXPECT_EQ(host_of("C:\\"), t.root);
  std::string h;
  EXPECT_FALSE(host_path_of(p, "Q:\\X", h));
}

TEST_F(Paths, RelativePathsFollowTheCurrentDirectoryOfTheirDrive) {
  ASSERT_TRUE(change_directory(p, "c:\\data"));
  EXPECT_EQ(current_directory(p, 'C'), "\\DATA");
  EXPECT_EQ(host_of("notes.txt"), t.host("Data/Notes.txt"));
  EXPECT_EQ(host_of("C:notes.txt"), t.host("Data/Notes.txt"));
  EXPECT_EQ(host_of("..\\ab.txt"), t.host("ab.txt"));
  EXPECT_EQ(host_of("\\ab.txt"), t.host("ab.txt"));
  ASSERT_TRUE(change_directory(p, ".."));
  EXPECT_EQ(current_directory(p, 'C'), "\\");
  ASSERT_TRUE(change_directory(p, ".."));
  EXPECT_EQ(current_directory(p, 'C'), "\\");
}

TEST_F(Paths, EveryDriveKeepsItsOwnCurrentDirectory) {
  std::filesystem::create_directories(t.host("d/One/Two"));
  setup_drives(p, "C=" + t.root + ",D=" + t.host("d"), t.root);
  ASSERT_TRUE(change_directory(p, "D:\\one\\two"));
  EXPECT_EQ(current_drive(p), 'C');
  EXPECT_EQ(current_directory(p, 'D'), "\\ONE\\TWO");
  EXPECT_EQ(current_directory(p, 'C'), "\\");
  ASSERT_TRUE(set_drive(p, 'd'));
  EXPECT_EQ(current_drive(p), 'D');
  EXPECT_EQ(host_of("x"), t.host("d/One/Two/x"));
  EXPECT_FALSE(set_drive(p, 'Q'));
  EXPECT_EQ(current_drive(p), 'D');
  EXPECT_EQ(current_directory(p, 'Q'), "");
}

TEST_F(Paths, HostPathsGiveTheirDosForm) {
  struct Case {
    std::string host;
    std::string dos;
  };
  const Case cases[] = {
      {t.root, "C:\\"},
      {t.root + "/", "C:\\"},
      {t.host("Data/Notes.txt"), "C:\\DATA\\NOTES.TXT"},
      {t.host("Data/"), "C:\\DATA\\"},
      {t.host("日記.txt"), sj("C:\\日記.TXT")},
  };
  for (const Case& c : cases) {
    std::string dos;
    ASSERT_TRUE(dos_path_of(p, c.host, dos)) << c.host;
    EXPECT_EQ(dos, c.dos) << c.host;
  }
  std::string dos;
  EXPECT_FALSE(dos_path_of(p, "/etc/passwd", dos));  // no drive holds it
}

TEST_F(Paths, ChangingToWhatIsNoDirectoryFailsAndKeepsTheDirectory) {
  ASSERT_TRUE(change_directory(p, "DATA"));
  for (const char* bad : {"\\NOWHERE", "\\AB.TXT"}) {
    clear_error(p);
    EXPECT_FALSE(change_directory(p, bad));
    EXPECT_EQ(pending_error(p), sj("パス名が誤りです。")) << bad;
    EXPECT_EQ(current_directory(p, 'C'), "\\DATA");
  }
}

TEST_F(Paths, MakeAndDeleteGoThroughTheMapping) {
  ASSERT_TRUE(make_directory(p, "C:\\Logs"));
  EXPECT_TRUE(std::filesystem::is_directory(t.host("Logs")));
  const int h = open_file(p, "logs\\cb.a09", OpenMode::write);
  ASSERT_GE(h, 0);
  close_file(p, h);
  EXPECT_TRUE(t.host_file_exists("Logs/cb.a09"));
  EXPECT_TRUE(file_exists(p, "C:\\LOGS\\CB.A09"));
  EXPECT_TRUE(delete_file(p, "LOGS\\CB.A09"));
  EXPECT_FALSE(t.host_file_exists("Logs/cb.a09"));
  EXPECT_FALSE(file_exists(p, "C:\\LOGS\\CB.A09"));
  EXPECT_FALSE(file_exists(p, "C:\\LOGS"));  // a directory is no file
}

}  // namespace
}  // namespace chat3
