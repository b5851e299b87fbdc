#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

struct Find : ::testing::Test {
  MachineRig t;
  Platform& p = t.p;

  void SetUp() override {
    for (const char* f : {"CB.A09", "cb.105", "chat.sel", "README", "notes.txt", "Notes.md", ".hidden",
                          "a-very-long-name.txt"})
      t.write_host_file(std::string("d/") + f, "x");
    std::filesystem::create_directories(t.host("d/Logs"));
    t.write_host_file("d/Logs/x", "");
  }
  std::vector<std::string> found(const std::string& pattern, uint8_t attributes = 0) {
    std::vector<std::string> names;
    FindEntry e;
    for (bool more = find_first(p, pattern, attributes, e); more; more = find_next(p, e)) names.push_back(e.name.str());
    return names;
  }
};

TEST_F(Find, DosWildcardsMatchTheDosForm) {
  struct Case {
    std::string pattern;
    uint8_t attributes;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"C:\\D\\*.*", 0, {"CB.105", "CB.A09", "CHAT.SEL", "NOTES.MD", "NOTES.TXT", "README"}},
      {"\\d\\*", 0, {"CB.105", "CB.A09", "CHAT.SEL", "NOTES.MD", "NOTES.TXT", "README"}},
      {"d\\cb.*", 0, {"CB.105", "CB.A09"}},
      {"D\\CB.?0?", 0, {"CB.105", "CB.A09"}},
      {"D\\*.SEL", 0, {"CHAT.SEL"}},
      {"D\\NOTES.*", 0, {"NOTES.MD", "NOTES.TXT"}},
      {"D\\N*S.T?T", 0, {"NOTES.TXT"}},
      {"D\\README", 0, {"README"}},
      {"D\\READ", 0, {}},
      {"D\\READ*", 0, {"README"}},
      {"D\\README.???", 0, {"README"}},  // trailing '?' may match nothing
      {"D\\*.", 0, {"README"}},          // names without an extension
      {"D\\*.", ATTR_DIRECTORY, {".", "..", "LOGS", "README"}},
      {"D\\*.*", ATTR_DIRECTORY, {".", "..", "CB.105", "CB.A09", "CHAT.SEL", "LOGS", "NOTES.MD", "NOTES.TXT", "README"}},
      {"D\\L*", ATTR_DIRECTORY, {"LOGS"}},
      {"D\\.*", ATTR_HIDDEN, {".HIDDEN"}},
      {"D\\*.*", ATTR_HIDDEN, {".HIDDEN", "CB.105", "CB.A09", "CHAT.SEL", "NOTES.MD", "NOTES.TXT", "README"}},
      {"D\\*.TXT", FIND_LONG_NAMES, {"A-VERY-LONG-NAME.TXT", "NOTES.TXT"}},  // only when asked for
  };
  for (const Case& c : cases) {
    auto names = found(c.pattern, c.attributes);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.pattern << " attributes " << int(c.attributes);
  }
  // The root lists no "." and "..".
  const auto root = found("C:\\*.*", ATTR_DIRECTORY);
  EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), "D"), 1);
}

TEST_F(Find, EntriesCarryAttributesSizeAndTheDosStamp) {
  t.write_host_file("d/SIZED.DAT", std::string(1234, 'z'));
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 9;
  tm.tm_mday = 9;
  tm.tm_hour = 21;
  tm.tm_min = 5;
  tm.tm_sec = 38;
  tm.tm_isdst = -1;
  const time_t when = mktime(&tm);  // local time, as DOS keeps it
  utimbuf ub{when, when};
  ASSERT_EQ(utime(t.host("d/SIZED.DAT").c_str(), &ub), 0);
  chmod(t.host("d/SIZED.DAT").c_str(), 0444);

  FindEntry e;
  ASSERT_TRUE(find_first(p, "d\\sized.dat", 0, e));
  EXPECT_EQ(e.name, "SIZED.DAT");
  EXPECT_EQ(e.size, 1234u);
  EXPECT_EQ(e.date, (2026 - 1980) << 9 | 10 << 5 | 9);
  EXPECT_EQ(e.time, 21 << 11 | 5 << 5 | 38 / 2);
  EXPECT_EQ(e.attributes & ATTR_DIRECTORY, 0);
  EXPECT_NE(e.attributes & ATTR_READ_ONLY, 0);
  EXPECT_FALSE(find_next(p, e));
  EXPECT_FALSE(error_pending(p));
  ASSERT_TRUE(find_first(p, "d\\readme", 0, e));
  EXPECT_EQ(e.attributes & ATTR_READ_ONLY, 0);

  ASSERT_TRUE(find_first(p, "d\\l*", ATTR_DIRECTORY, e));
  EXPECT_EQ(e.attributes & ATTR_DIRECTORY, ATTR_DIRECTORY);
}

TEST_F(Find, AWriteProtectedDriveListsItsFilesReadOnly) {
  setup_drives(p, "C=" + t.root + ",R=" + t.host("d") + ":ro", t.root);
  FindEntry e;
  ASSERT_TRUE(find_first(p, "R:\\README", 0, e));
  EXPECT_NE(e.attributes & ATTR_READ_ONLY, 0);
}

}  // namespace
}  // namespace chat3
