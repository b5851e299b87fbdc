// A file replaced only by a whole new one: where the new one is written, its mode, and what a
// name planted beside it can do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "disk/whole_file.h"
#include "support/machine_rig.h"

namespace chat3 {
namespace {

namespace fs = std::filesystem;

struct WholeFile : ::testing::Test {
  MachineRig t;
  mode_t old_mask = umask(022);
  ~WholeFile() override { umask(old_mask); }

  unsigned mode_of(const std::string& relative) const {
    struct stat st {};
    return stat(t.host(relative).c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
  }
  // Every name in the directory but the ones the test put there: the temporaries left behind.
  int entries() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(t.root)) n += e.path().filename() != "victim";
    return n;
  }
};

TEST_F(WholeFile, ANewFileIsTheOwnersAloneAndAReplacedOneKeepsItsMode) {
  ASSERT_TRUE(replace_file_whole(t.p, "C:\\NEW.TXT", "fresh"));
  EXPECT_EQ(t.read_host_file("NEW.TXT"), "fresh");
  EXPECT_EQ(mode_of("NEW.TXT"), 0600u);

  for (const unsigned mode : {0600u, 0640u, 0644u}) {
    t.write_host_file("OLD.TXT", "old");
    chmod(t.host("OLD.TXT").c_str(), mode);
    ASSERT_TRUE(replace_file_whole(t.p, "C:\\OLD.TXT", "new")) << std::oct << mode;
    EXPECT_EQ(t.read_host_file("OLD.TXT"), "new");
    EXPECT_EQ(mode_of("OLD.TXT"), mode) << std::oct << mode;
  }
  EXPECT_EQ(entries(), 2) << "only NEW.TXT and OLD.TXT";
}

// Whoever may write the directory can plant a link where the temporary file goes: its target
// is never written, and the link itself is left alone.
TEST_F(WholeFile, ALinkPlantedAtTheTemporaryNameRedirectsNothing) {
  t.write_host_file("victim", "precious");
  for (const char* target : {"victim", "nowhere"}) {
    fs::remove(t.host("CHAT.ENV.NEW"));
    fs::create_symlink(t.host(target), t.host("CHAT.ENV.NEW"));
    ASSERT_TRUE(replace_file_whole(t.p, "C:\\CHAT.ENV", "settings")) << target;
    EXPECT_EQ(t.read_host_file("CHAT.ENV"), "settings");
    EXPECT_EQ(t.read_host_file("victim"), "precious");
    EXPECT_FALSE(fs::exists(t.host("nowhere")));
    EXPECT_TRUE(fs::is_symlink(t.host("CHAT.ENV.NEW")));
    EXPECT_FALSE(error_pending(t.p));
  }
  EXPECT_EQ(entries(), 2) << "CHAT.ENV and the planted link";
}

// The new bytes are on the disk before they take the old file's place: a failing sync keeps
// the old file, and the temporary file goes again.
TEST_F(WholeFile, AFailedSyncOrWriteKeepsTheOldFileAndLeavesNoTemporary) {
  for (const FileOp op : {FileOp::sync, FileOp::write, FileOp::close}) {
    t.write_host_file("CHAT.MES", "old");
    t.machine.faults.clear();
    t.machine.fail(op, ".NEW", EIO);
    clear_error(t.p);
    EXPECT_FALSE(replace_file_whole(t.p, "C:\\CHAT.MES", "new"));
    EXPECT_TRUE(error_pending(t.p));
    EXPECT_EQ(t.read_host_file("CHAT.MES"), "old");
    EXPECT_EQ(entries(), 1) << "only CHAT.MES";
  }
}

}  // namespace
}  // namespace chat3
