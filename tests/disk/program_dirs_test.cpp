/*
 * Tests how the directories for user files and shipped files are picked from the place of the
 * executable, the environment and what is on disk. Each test lays out a small tree under a
 * temporary root with ship(), asks find_host_dirs for its choice, and in the later tests hands
 * that result to make_user_dir. Choosing and making are checked separately: the first must leave
 * the disk untouched, the second creates the user directory only when the program counts as
 * installed.
 */
#include "disk/program_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

// A program in <root>/usr/bin, its share directory <root>/usr/share/chat3 and a home.
struct ProgramDirsTest : ::testing::Test {
  // Must stay the first member: the three paths below are built from t.root in declaration order.
  MachineRig t{false};
  std::string bin = t.root + "/usr/bin";
  std::string share = t.root + "/usr/share/chat3";
  std::string home = t.root + "/home";

  void SetUp() override {
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(home);
    t.machine.exe_path = bin + "/chat3";
    t.machine.env["HOME"] = home;
  }
  // dir must lie under t.root, because the root and the slash after it are cut off to get the
  // relative name write_host_file takes: <root>/usr/bin becomes usr/bin/CHAT3.KEY.
  void ship(const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const char* f : {"CHAT3.KEY", "CHAT3.HLP", "CHAT.SEL"})
      t.write_host_file(dir.substr(t.root.size() + 1) + "/" + f, shipped_data_file(f));
  }
};

TEST_F(ProgramDirsTest, TheUserDirectoryIsChosenByHowTheProgramLies) {
  const struct {
    const char* what;
    bool key_beside, key_shared, bin_writable;
    const char* xdg;  // nullptr: unset
    bool has_home;
    std::string user, shipped;  // relative to root; "bin" is the program's own directory
  } cases[] = {
      {"a build directory: everything beside the program", true, false, true, nullptr, true, "usr/bin", "usr/bin"},
      {"a copy beside its data, the share directory unused", true, true, true, nullptr, true, "usr/bin", "usr/bin"},
      {"installed where the user may write (a ~/.local)", false, true, true, nullptr, true,
       "home/.config/chat3", "usr/share/chat3"},
      {"installed, the program's directory not writable", false, true, false, nullptr, true,
       "home/.config/chat3", "usr/share/chat3"},
      {"not writable, its data beside it", true, false, false, nullptr, true, "home/.config/chat3", "usr/bin"},
      {"XDG_CONFIG_HOME taken", false, true, true, "/xdg", true, "xdg/chat3", "usr/share/chat3"},
      {"a relative XDG_CONFIG_HOME is ignored", false, true, true, "rel", true,
       "home/.config/chat3", "usr/share/chat3"},
      {"no home at all: beside the program as before", false, true, false, nullptr, false, "usr/bin", "usr/bin"},
      {"nothing shipped anywhere: beside the program", false, false, true, nullptr, true, "usr/bin", "usr/bin"},
  };
  for (const auto& c : cases) {
    // All cases share one rig, so files, faults and variables left by the previous case are
    // cleared first; SetUp's HOME would otherwise spoil the case without a home.
    std::filesystem::remove_all(t.root + "/usr");
    std::filesystem::create_directories(bin);
    t.machine.faults.clear();
    t.machine.env.erase("XDG_CONFIG_HOME");
    t.machine.env.erase("HOME");
    if (c.key_beside) ship(bin);
    if (c.key_shared) ship(share);
    // The second look at the program's directory is its writability (the first asks for
    // CHAT3.KEY beside it); a chmod would not stop a test run as root.
    if (!c.bin_writable) t.machine.fail(FileOp::access, "/usr/bin", EACCES, 1);
    // An absolute value is moved under the test root, so "/xdg" gives <root>/xdg; "rel" is passed
    // unchanged, to stay relative.
    if (c.xdg) t.machine.env["XDG_CONFIG_HOME"] = c.xdg[0] == '/' ? t.root + c.xdg : c.xdg;
    if (c.has_home) t.machine.env["HOME"] = home;
    const HostDirs d = find_host_dirs(t.machine);
    EXPECT_EQ(d.program, bin) << c.what;
    EXPECT_EQ(d.user, t.root + "/" + c.user) << c.what;
    EXPECT_EQ(d.shipped, t.root + "/" + c.shipped) << c.what;
    // Installed follows the user directory, not the shipped one: with the data beside an
    // unwritable program, shipped is still bin but installed is true.
    EXPECT_EQ(d.installed, d.user != bin) << c.what;
  }
}

TEST_F(ProgramDirsTest, LookingMakesNothing) {
  ship(share);
  const HostDirs d = find_host_dirs(t.machine);
  // Without this the check below would prove nothing, as a program that is not installed has no
  // use for .config.
  ASSERT_TRUE(d.installed);
  EXPECT_FALSE(std::filesystem::exists(home + "/.config"));
}

TEST_F(ProgramDirsTest, TheUserDirectoryIsMadeForTheOwnerAloneWithTheSampleOnce) {
  ship(share);
  // A mask of 022 would let group and others read, so the 0700 and 0600 below cannot come from the
  // mask.
  const mode_t old = umask(022);
  const HostDirs d = find_host_dirs(t.machine);
  ASSERT_EQ(make_user_dir(t.machine, d), 0);
  umask(old);
  for (const std::string& dir : {home + "/.config", home + "/.config/chat3"}) {
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
  }
  EXPECT_EQ(t.read_host_file("home/.config/chat3/CHAT.SEL"), shipped_data_file("CHAT.SEL"));
  struct stat sel {};
  ASSERT_EQ(stat((home + "/.config/chat3/CHAT.SEL").c_str(), &sel), 0);
  EXPECT_EQ(sel.st_mode & 0777, 0600u);
  // A sample the user removed stays removed: only a directory made now gets one.
  std::filesystem::remove(home + "/.config/chat3/CHAT.SEL");
  ASSERT_EQ(make_user_dir(t.machine, d), 0);
  EXPECT_FALSE(std::filesystem::exists(home + "/.config/chat3/CHAT.SEL"));
}

TEST_F(ProgramDirsTest, AnExistingConfigKeepsItsModeAndAFileInTheWayIsSaid) {
  ship(share);
  std::filesystem::create_directories(home + "/.config");
  // Set explicitly, so the expected mode does not depend on the umask of the test run.
  chmod((home + "/.config").c_str(), 0755);
  const HostDirs d = find_host_dirs(t.machine);
  ASSERT_EQ(make_user_dir(t.machine, d), 0);
  struct stat st {};
  ASSERT_EQ(stat((home + "/.config").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  std::filesystem::remove_all(home + "/.config");
  t.write_host_file("home/.config", "not a directory");
  // The directories chosen earlier are used again, and the failure comes back as a negative errno
  // value.
  EXPECT_EQ(make_user_dir(t.machine, d), -ENOTDIR);
}

TEST_F(ProgramDirsTest, AProgramRunFromItsOwnDirectoryMakesNothing) {
  ship(bin);
  const HostDirs d = find_host_dirs(t.machine);
  ASSERT_FALSE(d.installed);
  EXPECT_EQ(make_user_dir(t.machine, d), 0);
  EXPECT_FALSE(std::filesystem::exists(home + "/.config"));
}

}  // namespace
}  // namespace chat3
