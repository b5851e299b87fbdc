/*
 * Checks rename_file on success and on failure: what ends up on the host, which message is pending
 * and whether the disk-error handler was called. The fixture's three drives share one host tree,
 * D: and E: being the directories ro and e under the root of C:, so the rig can inspect them all
 * by host path.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

// C: writable, D: write-protected, E: another writable drive.
struct Rename : ::testing::Test {
  MachineRig t;
  Platform& p = t.p;
  std::vector<DiskErrorReport> reports;

  void SetUp() override {
    std::filesystem::create_directories(t.host("ro"));
    std::filesystem::create_directories(t.host("e"));
    t.write_host_file("ro/IN.TXT", "kept");
    setup_drives(p, "C=" + t.root + ",D=" + t.host("ro") + ":ro,E=" + t.host("e"), t.root);
    // The handler records each report and answers fail, so a disk error ends the rename with false
    // and leaves a trace to compare.
    p.files.on_disk_error = [this](const DiskErrorReport& r) {
      reports.push_back(r);
      return DiskErrorAction::fail;
    };
  }
};

TEST_F(Rename, ANewNameReplacesTheFileThatHadIt) {
  t.write_host_file("Sub/new.tmp", "new");
  t.write_host_file("Sub/Old.Txt", "old");
  ASSERT_TRUE(rename_file(p, "C:\\SUB\\NEW.TMP", "sub\\old.txt"));
  EXPECT_FALSE(t.host_file_exists("Sub/new.tmp"));
  EXPECT_EQ(t.read_host_file("Sub/Old.Txt"), "new");  // the host spelling of the name it took
  ASSERT_TRUE(rename_file(p, "SUB\\OLD.TXT", "SUB\\FRESH.TXT"));
  EXPECT_EQ(t.read_host_file("Sub/FRESH.TXT"), "new");
  EXPECT_FALSE(error_pending(p));
  EXPECT_TRUE(reports.empty());
}

TEST_F(Rename, FailuresAreReportedAndTouchNothing) {
  t.write_host_file("A.TXT", "a");
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    int injected;       // errno struck by the machine, 0 none
    // Zero is a real code here, the one for the write-protected drive, so "none" has to be -1 and
    // the checks below compare with 0 by sign.
    int report_code;    // the critical-error code, -1 none
    const char* text;
  } cases[] = {
      {"write-protected drive", "D:\\IN.TXT", "D:\\OUT.TXT", 0, 0x00, "ディスクが書き込み禁止です。"},
      {"injected media failure", "A.TXT", "B.TXT", EIO, 0x0A, "ディスクに書き込めません。"},
      {"missing file", "NONE.TXT", "B.TXT", 0, -1, "ファイルが有りません。"},
      {"another drive", "A.TXT", "E:\\A.TXT", 0, -1, "ドライブ指定が誤りです。"},
      {"unknown drive", "Q:\\A.TXT", "Q:\\B.TXT", 0, -1, "ドライブ指定が誤りです。"},
  };
  for (const Case& c : cases) {
    // Faults, reports and the pending error are reset for each case, so that the EIO of the second
    // cannot colour the three after it.
    t.machine.faults.clear();
    reports.clear();
    clear_error(p);
    if (c.injected) t.machine.fail(FileOp::rename, "", c.injected);
    EXPECT_FALSE(rename_file(p, c.from, c.to)) << c.what;
    EXPECT_EQ(pending_error(p), sj(c.text)) << c.what;
    // This has to be an ASSERT, as reports[0] is read next and must exist.
    ASSERT_EQ(reports.size(), c.report_code < 0 ? 0u : 1u) << c.what;
    if (c.report_code >= 0) {
      EXPECT_EQ(reports[0].code, c.report_code) << c.what;
    }
  }
  EXPECT_EQ(t.read_host_file("A.TXT"), "a");
  EXPECT_EQ(t.read_host_file("ro/IN.TXT"), "kept");
  EXPECT_FALSE(t.host_file_exists("B.TXT"));
  EXPECT_FALSE(t.host_file_exists("e/A.TXT"));
  EXPECT_FALSE(t.host_file_exists("ro/OUT.TXT"));
}

}  // namespace
}  // namespace chat3
