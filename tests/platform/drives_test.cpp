#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

struct DriveSetup : ::testing::Test {
  MachineRig t;
  Platform& p = t.p;
  const Drive& drive(char letter) const { return p.files.drives[letter - 'A']; }
};

TEST_F(DriveSetup, ChatDrivesAddsAndReplacesDrives) {
  struct Case {
    std::string mapping;
    std::string a_root, c_root, d_root;
    bool d_read_only;
  };
  const std::string r = t.root;
  const Case cases[] = {
      {"", "", "/", "", false},
      {"A=/media/floppy,D=/srv/chat:ro", "/media/floppy", "/", "/srv/chat", true},
      {"a=/media/floppy/, d=/srv/chat", "/media/floppy", "/", "/srv/chat", false},
      {"C=" + r + ",D=" + r + ":ro", "", r, r, true},
      {"junk,=x,1=/x,A=,D=/srv", "", "/", "/srv", false},  // items that make no drive are left out
  };
  for (const Case& c : cases) {
    setup_drives(p, c.mapping, "/");
    EXPECT_EQ(drive('A').host_root, c.a_root) << c.mapping;
    EXPECT_EQ(drive('A').letter != 0, !c.a_root.empty()) << c.mapping;
    EXPECT_EQ(drive('C').host_root, c.c_root) << c.mapping;
    EXPECT_EQ(drive('D').host_root, c.d_root) << c.mapping;
    EXPECT_EQ(drive('D').read_only, c.d_read_only) << c.mapping;
    EXPECT_FALSE(drive('C').read_only) << c.mapping;
    EXPECT_EQ(drive_exists(p, 'B'), false);
  }
}

TEST_F(DriveSetup, StartsOnTheDriveWhoseRootHoldsTheWorkingDirectory) {
  std::filesystem::create_directories(t.host("Srv/Chat/Logs"));
  struct Case {
    std::string cwd;
    char drive;
    std::string directory;
  };
  const Case cases[] = {
      {t.host("Srv/Chat/Logs"), 'D', "\\LOGS"},  // the longest root wins
      {t.host("Srv/Chat"), 'D', "\\"},
      {t.host("Srv"), 'C', "\\SRV"},
      {t.root, 'C', "\\"},
      {"/", 'E', "\\"},  // only the host root drive holds it
  };
  for (const Case& c : cases) {
    setup_drives(p, "C=" + t.root + ",D=" + t.host("Srv/Chat") + ",E=/", c.cwd);
    EXPECT_EQ(current_drive(p), c.drive) << c.cwd;
    EXPECT_EQ(current_directory(p, c.drive), c.directory) << c.cwd;
  }
  setup_drives(p, "", "/usr/share");
  EXPECT_EQ(current_drive(p), 'C');
  EXPECT_EQ(current_directory(p, 'C'), "\\USR\\SHARE");
}

TEST_F(DriveSetup, TheMachineRigStartsOnItsTemporaryDrive) {
  EXPECT_EQ(current_drive(p), 'C');
  EXPECT_EQ(current_directory(p, 0), "\\");
  std::string host;
  ASSERT_TRUE(host_path_of(p, "C:\\CHAT.ENV", host));
  EXPECT_EQ(host, t.host("CHAT.ENV"));
}

}  // namespace
}  // namespace chat3
