#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

// A disk-error handler that records every report and answers as told.
struct DiskErrors : ::testing::Test {
  MachineRig t;
  Platform& p = t.p;
  FakeMachine& m = t.machine;
  std::vector<DiskErrorReport> reports;
  DiskErrorAction answer = DiskErrorAction::fail;

  void SetUp() override {
    std::filesystem::create_directories(t.host("ro"));
    t.write_host_file("ro/IN.TXT", "x\r\n");
    t.write_host_file("IN.TXT", "line\r\n");
    setup_drives(p, "C=" + t.root + ",D=" + t.host("ro") + ":ro,A=" + t.host("no-diskette"), t.root);
    p.files.on_disk_error = [this](const DiskErrorReport& r) {
      reports.push_back(r);
      return answer;
    };
  }
  bool write_one(const std::string& path) {
    const int h = open_file(p, path, OpenMode::write);
    if (h < 0) return false;
    const bool ok = write_line(p, h, "text");
    close_file(p, h);
    return ok;
  }
  bool read_one(const std::string& path) {
    const int h = open_file(p, path, OpenMode::read);
    if (h < 0) return false;
    close_file(p, h);
    return true;
  }
};

TEST_F(DiskErrors, MediaFailuresReachTheHandlerAsTheDosReport) {
  struct Case {
    const char* what;
    std::function<void(FakeMachine&)> fault;
    std::function<bool(DiskErrors&)> operation;
    uint8_t code;
    char drive;
  };
  const Case cases[] = {
      {"create on a write-protected drive", nullptr, [](DiskErrors& f) { return f.write_one("D:\\NEW.TXT"); }, 0x00, 'D'},
      {"delete on a write-protected drive", nullptr, [](DiskErrors& f) { return delete_file(f.p, "D:\\IN.TXT"); }, 0x00, 'D'},
      {"mkdir on a write-protected drive", nullptr, [](DiskErrors& f) { return make_directory(f.p, "D:\\X"); }, 0x00, 'D'},
      {"EROFS from the host", [](FakeMachine& m) { m.fail(FileOp::create, "OUT", EROFS); },
       [](DiskErrors& f) { return f.write_one("OUT.TXT"); }, 0x00, 'C'},
      {"a drive whose root is missing", nullptr, [](DiskErrors& f) { return f.read_one("A:\\IN.TXT"); }, 0x02, 'A'},
      {"listing a drive whose root is missing", nullptr,
       [](DiskErrors& f) { FindEntry e; return find_first(f.p, "A:\\*.*", 0, e); }, 0x02, 'A'},
      {"changing to a drive whose root is missing", nullptr, [](DiskErrors& f) { return change_directory(f.p, "A:\\"); }, 0x02, 'A'},
      {"no medium", [](FakeMachine& m) { m.fail(FileOp::open_read, "IN.TXT", ENOMEDIUM); },
       [](DiskErrors& f) { return f.read_one("IN.TXT"); }, 0x02, 'C'},
      {"no device", [](FakeMachine& m) { m.fail(FileOp::open_write, "IN.TXT", ENODEV); },
       [](DiskErrors& f) { return open_file(f.p, "IN.TXT", OpenMode::append) >= 0; }, 0x02, 'C'},
      {"no such device or address", [](FakeMachine& m) { m.fail(FileOp::list, "", ENXIO); },
       [](DiskErrors& f) { FindEntry e; return find_first(f.p, "*.*", 0, e); }, 0x02, 'C'},
      {"ENOENT at the root itself", [](FakeMachine& m) { m.fail(FileOp::status, "", ENOENT); },
       [](DiskErrors& f) { return change_directory(f.p, "C:\\"); }, 0x02, 'C'},
      {"EIO reading", [](FakeMachine& m) { m.fail(FileOp::read, "IN.TXT", EIO); },
       [](DiskErrors& f) { return f.read_one("IN.TXT"); }, 0x0B, 'C'},
      {"EIO writing", [](FakeMachine& m) { m.fail(FileOp::write, "OUT", EIO); },
       [](DiskErrors& f) { return f.write_one("OUT.TXT"); }, 0x0A, 'C'},
  };
  for (const Case& c : cases) {
    m.faults.clear();
    reports.clear();
    clear_error(p);
    if (c.fault) c.fault(m);
    EXPECT_FALSE(c.operation(*this)) << c.what;
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_EQ(reports[0].code, c.code) << c.what;
    EXPECT_EQ(reports[0].drive, c.drive) << c.what;
    EXPECT_FALSE(reports[0].not_disk) << c.what;
    EXPECT_TRUE(reports[0].fail_allowed && reports[0].ignore_allowed) << c.what;
    EXPECT_TRUE(error_pending(p)) << c.what;
  }
  EXPECT_TRUE(t.host_file_exists("ro/IN.TXT"));
  EXPECT_FALSE(t.host_file_exists("ro/NEW.TXT"));
  EXPECT_TRUE(read_one("D:\\IN.TXT"));  // reading a write-protected drive is fine
}

TEST_F(DiskErrors, OrdinaryFailuresSetThePendingErrorWithoutTheHandler) {
  struct Case {
    const char* what;
    std::function<void(FakeMachine&)> fault;
    std::function<bool(DiskErrors&)> operation;
    const char* text;
  };
  const Case cases[] = {
      {"missing file", nullptr, [](DiskErrors& f) { return f.read_one("NONE.TXT"); }, "ファイルが有りません。"},
      {"missing file to delete", nullptr, [](DiskErrors& f) { return delete_file(f.p, "NONE.TXT"); }, "ファイルが有りません。"},
      {"missing directory", nullptr, [](DiskErrors& f) { return f.read_one("\\NODIR\\IN.TXT"); }, "パス名が誤りです。"},
      {"create in a missing directory", nullptr, [](DiskErrors& f) { return f.write_one("\\NODIR\\X.TXT"); }, "パス名が誤りです。"},
      {"listing a missing directory", nullptr,
       [](DiskErrors& f) { FindEntry e; return find_first(f.p, "\\NODIR\\*.*", 0, e); }, "パス名が誤りです。"},
      {"nothing matches", nullptr, [](DiskErrors& f) { FindEntry e; return find_first(f.p, "*.XYZ", 0, e); }, "ファイルが有りません。"},
      {"disk full", [](FakeMachine& m) { m.fail(FileOp::write, "OUT", ENOSPC); },
       [](DiskErrors& f) { return f.write_one("OUT.TXT"); }, "ディスク容量限界です。"},
      {"permission", [](FakeMachine& m) { m.fail(FileOp::open_read, "IN.TXT", EACCES); },
       [](DiskErrors& f) { return f.read_one("IN.TXT"); }, "アクセスが拒否されました。"},
      {"unknown drive", nullptr, [](DiskErrors& f) { return f.read_one("Q:\\IN.TXT"); }, "ドライブ指定が誤りです。"},
      {"a directory opened as a file", nullptr, [](DiskErrors& f) { return f.read_one("RO"); }, "アクセスが拒否されました。"},
      {"closing what is not open", nullptr, [](DiskErrors& f) { close_file(f.p, 5); return false; },
       "オープンされていないファイルをクローズしました。"},
      {"reading a handle never opened", nullptr, [](DiskErrors& f) { LineText l; return read_line(f.p, 3, l); },
       "オープンされていないファイルを使いました。"},
  };
  for (const Case& c : cases) {
    m.faults.clear();
    clear_error(p);
    if (c.fault) c.fault(m);
    EXPECT_FALSE(c.operation(*this)) << c.what;
    EXPECT_TRUE(error_pending(p)) << c.what;
    EXPECT_EQ(pending_error(p), sj(c.text)) << c.what;
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(DiskErrors, AnInjectedFaultGivesTheErrorTheHostGivesForTheSameErrno) {
  struct Case {
    const char* what;
    std::function<bool(DiskErrors&)> host_failure;  // the host itself refuses
    std::function<void(FakeMachine&)> fault;        // the same errno, injected
    std::function<bool(DiskErrors&)> operation;     // would succeed without the fault
    const char* text;
  };
  const Case cases[] = {
      {"rename (ENOENT)", [](DiskErrors& f) { return rename_file(f.p, "NONE.TXT", "X.TXT"); },
       [](FakeMachine& m) { m.fail(FileOp::rename, "IN.TXT", ENOENT); },
       [](DiskErrors& f) { return rename_file(f.p, "IN.TXT", "X.TXT"); }, "ファイルが有りません。"},
      {"list (ENOTDIR)", [](DiskErrors& f) { FindEntry e; return find_first(f.p, "IN.TXT\\*.*", 0, e); },
       [](FakeMachine& m) { m.fail(FileOp::list, "", ENOTDIR); },
       [](DiskErrors& f) { FindEntry e; return find_first(f.p, "*.*", 0, e); }, "パス名が誤りです。"},
      {"make_dir (EEXIST)", [](DiskErrors& f) { return make_directory(f.p, "IN.TXT"); },
       [](FakeMachine& m) { m.fail(FileOp::make_dir, "NEWDIR", EEXIST); },
       [](DiskErrors& f) { return make_directory(f.p, "NEWDIR"); }, "ファイルが既に有ります。"},
  };
  for (const Case& c : cases) {
    m.faults.clear();
    clear_error(p);
    EXPECT_FALSE(c.host_failure(*this)) << c.what;
    EXPECT_EQ(pending_error(p), sj(c.text)) << c.what;
    clear_error(p);
    c.fault(m);
    EXPECT_FALSE(c.operation(*this)) << c.what;
    EXPECT_EQ(pending_error(p), sj(c.text)) << c.what;
  }
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(t.host_file_exists("IN.TXT"));
  EXPECT_FALSE(t.host_file_exists("X.TXT"));
  EXPECT_FALSE(t.host_file_exists("NEWDIR"));
}

TEST_F(DiskErrors, RenameReplacesTheTargetAndFailsLikeEveryWrite) {
  t.write_host_file("NEW.TMP", "new\r\n");
  ASSERT_TRUE(rename_file(p, "new.tmp", "IN.TXT"));
  EXPECT_EQ(t.read_host_file("IN.TXT"), "new\r\n");
  EXPECT_FALSE(t.host_file_exists("NEW.TMP"));
  EXPECT_FALSE(error_pending(p));

  EXPECT_FALSE(rename_file(p, "D:\\IN.TXT", "D:\\OUT.TXT"));  // write-protected
  m.fail(FileOp::rename, "IN.TXT", EIO);
  EXPECT_FALSE(rename_file(p, "IN.TXT", "OUT.TXT"));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].code, 0x00);
  EXPECT_EQ(reports[0].drive, 'D');
  EXPECT_EQ(reports[1].code, 0x0A);  // a write fault
  EXPECT_EQ(reports[1].drive, 'C');
  EXPECT_TRUE(t.host_file_exists("ro/IN.TXT"));
  EXPECT_FALSE(t.host_file_exists("ro/OUT.TXT"));
  EXPECT_TRUE(t.host_file_exists("IN.TXT"));
  EXPECT_FALSE(t.host_file_exists("OUT.TXT"));

  clear_error(p);
  EXPECT_FALSE(rename_file(p, "IN.TXT", "Q:\\IN.TXT"));
  EXPECT_EQ(pending_error(p), sj("ドライブ指定が誤りです。"));
}

TEST_F(DiskErrors, AWriteRefusedOnlyAtCloseIsReportedAndTheHandleIsFreed) {
  const int w = open_file(p, "OUT.TXT", OpenMode::write);
  ASSERT_GE(w, 0);
  ASSERT_TRUE(write_line(p, w, "text"));
  m.fail(FileOp::close, "OUT", ENOSPC);
  close_file(p, w);
  EXPECT_EQ(pending_error(p), sj("ディスク容量限界です。"));
  EXPECT_EQ(p.files.open[w].fd, -1);

  // Nothing written, nothing lost: a read handle closes quietly.
  clear_error(p);
  m.fail(FileOp::close, "IN.TXT", EIO);
  const int r = open_file(p, "IN.TXT", OpenMode::read);
  ASSERT_GE(r, 0);
  close_file(p, r);
  EXPECT_FALSE(error_pending(p));
  EXPECT_EQ(p.files.open[r].fd, -1);
  EXPECT_TRUE(reports.empty());
}

TEST_F(DiskErrors, APipeIsRefusedInsteadOfWaitedOn) {
  ASSERT_EQ(mkfifo(t.host("PIPE").c_str(), 0600), 0);
  for (OpenMode mode : {OpenMode::read, OpenMode::write, OpenMode::append}) {
    clear_error(p);
    EXPECT_EQ(open_file(p, "PIPE", mode), -1);
    EXPECT_EQ(pending_error(p), sj("アクセスが拒否されました。"));
  }
}

TEST_F(DiskErrors, AFaultAfterSomeWritesStrikesTheRightWrite) {
  m.fail(FileOp::write, "CB.", ENOSPC, 2);
  const int h = open_file(p, "CB.A09", OpenMode::write);
  ASSERT_GE(h, 0);
  EXPECT_TRUE(write_line(p, h, "1"));
  EXPECT_TRUE(write_line(p, h, "2"));
  EXPECT_FALSE(error_pending(p));
  EXPECT_FALSE(write_line(p, h, "3"));
  EXPECT_EQ(pending_error(p), sj("ディスク容量限界です。"));
  close_file(p, h);
  EXPECT_EQ(t.read_host_file("CB.A09"), "1\r\n2\r\n");
}

TEST_F(DiskErrors, TheHandlerMayRetryIgnoreOrRestart) {
  // Retry: the diskette went in meanwhile.
  m.fail(FileOp::create, "OUT", ENOMEDIUM);
  p.files.on_disk_error = [this](const DiskErrorReport& r) {
    reports.push_back(r);
    m.faults.clear();
    return DiskErrorAction::retry;
  };
  EXPECT_TRUE(write_one("OUT.TXT"));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(t.read_host_file("OUT.TXT"), "text\r\n");

  // Ignore: the write is passed over and reported done.
  answer = DiskErrorAction::ignore;
  p.files.on_disk_error = [this](const DiskErrorReport& r) {
    reports.push_back(r);
    return answer;
  };
  m.fail(FileOp::write, "OUT", EIO);
  EXPECT_TRUE(write_one("OUT.TXT"));
  EXPECT_FALSE(error_pending(p));
  EXPECT_EQ(t.read_host_file("OUT.TXT"), "");
  // An open cannot be passed over: it fails all the same.
  EXPECT_FALSE(write_one("D:\\NEW.TXT"));
  EXPECT_TRUE(error_pending(p));

  // Restart: the handler unwinds through the operation.
  m.faults.clear();
  m.fail(FileOp::write, "LOG", EIO);
  const int h = open_file(p, "LOG.TXT", OpenMode::write);
  ASSERT_GE(h, 0);
  p.files.on_disk_error = [](const DiskErrorReport&) -> DiskErrorAction { throw DiskErrorRestart{}; };
  EXPECT_THROW(write_line(p, h, "x"), DiskErrorRestart);
  close_file(p, h);
}

TEST_F(DiskErrors, WithoutAHandlerMediaFailuresFailQuietly) {
  p.files.on_disk_error = nullptr;
  EXPECT_FALSE(write_one("D:\\NEW.TXT"));
  EXPECT_TRUE(error_pending(p));
  EXPECT_FALSE(t.host_file_exists("ro/NEW.TXT"));
}

}  // namespace
}  // namespace chat3
