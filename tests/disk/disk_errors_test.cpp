#include "disk/disk_errors.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

constexpr uint16_t DRIVE_A = 0;
constexpr uint16_t ALLOWED = DEVICE_FAIL_ALLOWED | DEVICE_IGNORE_ALLOWED;

TEST(DiskErrorText, EveryCodeOfTheTable) {
  struct Case {
    uint8_t code;
    const char* text;
  } cases[] = {
      {0x00, "ドライブ(A:)に書き込めない"}, {0x02, "ドライブ(A:)がアクセスできない"},
      {0x06, "ドライブ(A:)でシークエラー"}, {0x08, "ドライブ(A:)のセクタ無し"},
      {0x0A, "ドライブ(A:)に書き込めない"}, {0x0B, "ドライブ(A:)が読み出せない"},
      {0x0C, "ドライブ(A:)のディスクが不良"},
      {0x01, "ＯＳ内でエラー発生"}, {0x04, "ＯＳ内でエラー発生"}, {0x0D, "ＯＳ内でエラー発生"},
  };
  for (const Case& c : cases) EXPECT_EQ(disk_error_text_for(c.code, ALLOWED | DRIVE_A).str(), sj(c.text)) << int(c.code);
}

TEST(DiskErrorText, DriveLetterOnlyForADiskBelowDrive28) {
  EXPECT_EQ(disk_error_text_for(0x02, DEVICE_NOT_DISK | 2).str(), sj("ドライブがアクセスできない"));
  EXPECT_EQ(disk_error_text_for(0x00, 2).str(), sj("ドライブ(C:)に書き込めない"));
  EXPECT_EQ(disk_error_text_for(0x00, 27).str(), sj("ドライブ(\\:)に書き込めない"));
  EXPECT_EQ(disk_error_text_for(0x00, 28).str(), sj("ドライブに書き込めない"));
}

TEST(DiskErrorText, DeviceWordOfAReport) {
  DiskErrorReport r;
  r.drive = 'C';
  r.fail_allowed = true;
  r.ignore_allowed = false;
  EXPECT_EQ(device_word(r), DEVICE_FAIL_ALLOWED | 2);
  r.not_disk = true;
  r.fail_allowed = false;
  r.ignore_allowed = true;
  EXPECT_EQ(device_word(r), DEVICE_NOT_DISK | DEVICE_IGNORE_ALLOWED | 2);
}

struct HandlerTest : ::testing::Test {
  DiskState d;  // outlives the platform's handler
  MachineRig t;
  void SetUp() override { install_disk_error_handler(d, t.p); }
};

TEST_F(HandlerTest, DuringADriveCheckTheErrorFailsQuietlyAndStaysRecorded) {
  d.checking_drive = true;
  d.restart_ready = true;
  EXPECT_EQ(on_disk_error(d, t.p, 0x02, ALLOWED | DRIVE_A), DiskErrorAction::fail);
  EXPECT_TRUE(disk_error_recorded(d));
  EXPECT_EQ(d.disk_error_code, 3);
  EXPECT_EQ(d.disk_error_text.str(), sj("ドライブ(A:)がアクセスできない"));
}

TEST_F(HandlerTest, DuringAPathCheckTheErrorIsForgotten) {
  d.checking_path = true;
  d.restart_ready = true;
  EXPECT_EQ(on_disk_error(d, t.p, 0x00, ALLOWED | DRIVE_A), DiskErrorAction::fail);
  EXPECT_FALSE(disk_error_recorded(d));
}

TEST_F(HandlerTest, AnOperationThatMayNotFailIsNotAbandoned) {
  d.restart_ready = true;
  EXPECT_EQ(on_disk_error(d, t.p, 0x00, DRIVE_A), DiskErrorAction::fail);
  EXPECT_FALSE(disk_error_recorded(d));
}

TEST_F(HandlerTest, AnOrdinaryOperationIsAbandonedWithThePendingError) {
  d.restart_ready = true;
  EXPECT_THROW(on_disk_error(d, t.p, 0x00, DEVICE_FAIL_ALLOWED | DRIVE_A), DiskErrorRestart);
  EXPECT_TRUE(disk_error_recorded(d));
  EXPECT_EQ(std::string(pending_error(t.p)), sj("ドライブ(A:)に書き込めない"));
  clear_disk_error(d);
  EXPECT_FALSE(disk_error_recorded(d));
  EXPECT_TRUE(d.disk_error_text.empty());
}

TEST_F(HandlerTest, WithNoMainLoopToGoBackToTheOperationFails) {
  EXPECT_EQ(on_disk_error(d, t.p, 0x00, ALLOWED | DRIVE_A), DiskErrorAction::fail);
  EXPECT_FALSE(disk_error_recorded(d));
}

TEST(DiskErrorHandler, WritingToAWriteProtectedDriveRestarts) {
  DiskState d;
  MachineRig t(false);
  t.machine.env["CHAT_DRIVES"] = "C=" + t.root + ",A=" + t.root + "/a:ro";
  std::filesystem::create_directories(t.root + "/a");
  t.start();
  install_disk_error_handler(d, t.p);
  d.restart_ready = true;
  EXPECT_THROW(open_file(t.p, "A:\\LOG.TXT", OpenMode::write), DiskErrorRestart);
  EXPECT_EQ(std::string(pending_error(t.p)), sj("ドライブ(A:)に書き込めない"));
  EXPECT_FALSE(t.host_file_exists("a/LOG.TXT"));
}

TEST(DiskErrorHandler, RemovePutsThePreviousHandlerBack) {
  DiskState d;
  MachineRig t;
  int calls = 0;
  t.p.files.on_disk_error = [&](const DiskErrorReport&) {
    ++calls;
    return DiskErrorAction::ignore;
  };
  install_disk_error_handler(d, t.p);
  install_disk_error_handler(d, t.p);  // twice: the first handler is still the one kept
  remove_disk_error_handler(d, t.p);
  ASSERT_TRUE(t.p.files.on_disk_error);
  EXPECT_EQ(t.p.files.on_disk_error(DiskErrorReport{}), DiskErrorAction::ignore);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace chat3
