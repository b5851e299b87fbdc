#include "settings/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "support/machine_helpers.h"
#include "support/screen_rig.h"

namespace chat3 {
namespace {

// As a string the block can be cut with substr, read with number_at and compared with file
// contents.
std::string as_string(const EnvironmentImage& image) { return std::string(image.begin(), image.end()); }

TEST(EnvironmentImage, EveryFieldAtItsOffset) {
  Environment e;
  // The numbers run from 0x0101 to 0x010B. Each field gets its own value with both bytes filled,
  // so a swapped field or a lost high byte shows.
  uint16_t v = 0x0101;
  // The order of this list is the order in the block: the check below expects entry i at offset 2
  // * i.
  for (uint16_t* f : {&e.port, &e.line_speed, &e.use_mouse, &e.show_commands, &e.bell_mode, &e.add_honorific,
                      &e.log_mode, &e.auto_assign, &e.monochrome, &e.letter_keys, &e.fep_control})
    *f = v++;
  e.log_dir.assign("C:\\LOG\\");
  e.selection_file.assign("C:\\CHAT.SEL");
  e.delimiter_list.assign("(,) [::]");
  e.current_pattern.assign("[::]");
  e.delimiter_index = 0x0A0B;
  e.time_mode = 0x0C0D;
  e.echo_mode = 0x0E0F;
  e.backlog_lines = 799;
  e.highlight_mentions = 0x1112;
  e.send_on_select = 0x1314;
  e.reserved_308.fill(0xAA);
  e.reserved_439.fill(0xBB);

  const std::string b = as_string(environment_image(e));
  ASSERT_EQ(b.size(), 512u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(number_at(b, 2 * i), 0x0101 + i) << i;
  // A text field is a two-byte length, a two-byte start and the data. The first three hold 80
  // bytes of data, so they lie 84 apart (22, 106, 190, 274); the last holds 20 and ends at 274 + 4
  // + 20 = 298.
  struct Field {
    size_t offset;
    std::string text;
  } fields[] = {{22, "C:\\LOG\\"}, {106, "C:\\CHAT.SEL"}, {190, "(,) [::]"}, {274, "[::]"}};
  for (const Field& f : fields) {
    EXPECT_EQ(number_at(b, f.offset), f.text.size()) << f.offset;
    EXPECT_EQ(number_at(b, f.offset + 2), 0) << f.offset;  // start
    EXPECT_EQ(b.substr(f.offset + 4, f.text.size()), f.text) << f.offset;
  }
  EXPECT_EQ(number_at(b, 298), 0x0A0B);
  EXPECT_EQ(number_at(b, 300), 0x0C0D);
  EXPECT_EQ(number_at(b, 302), 0x0E0F);
  EXPECT_EQ(number_at(b, 304), 799);
  EXPECT_EQ(number_at(b, 306), 0x1112);
  EXPECT_EQ(b.substr(308, 129), std::string(129, '\xAA'));
  // The offset is odd because the block is packed without padding: 308 + 129 = 437. The number
  // takes 2 bytes, and 439 + 73 closes the block at 512.
  EXPECT_EQ(number_at(b, 437), 0x1314);
  EXPECT_EQ(b.substr(439, 73), std::string(73, '\xBB'));
}

TEST(EnvironmentImage, AnyImageComesBackByteForByte) {
  EnvironmentImage image;
  // As 7 is odd, i * 7 + 3 runs through all 256 byte values, twice over the block, so a byte that
  // is dropped, moved or altered is noticed.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  // Text lengths and starts within their fields, so that the image is one this program makes.
  EXPECT_EQ(environment_image(environment_from_image(image)), image);
}

TEST(TextField, StartLengthAndCapacity) {
  EnvironmentImage image{};
  // A field written by someone else with a start of 3: the text is "DEF".
  image[190] = 3;
  // Offset 190 is the length and 192 the start, low byte first; the data begins at 194. Skipping 3
  // of the letters A to F and taking 3 leaves DEF.
  image[192] = 3;
  for (int i = 0; i < 6; ++i) image[194 + i] = static_cast<uint8_t>('A' + i);
  Environment e = environment_from_image(image);
  EXPECT_EQ(e.delimiter_list.view(), "DEF");
  // A text longer than the field leaves it unchanged.
  EXPECT_FALSE(e.current_pattern.assign(std::string(21, 'x')));
  // The data area holds 20 bytes. 21 are refused as a whole rather than cut, and 20 fit exactly.
  EXPECT_TRUE(e.current_pattern.empty());
  EXPECT_TRUE(e.current_pattern.assign(std::string(20, 'x')));
  // Appending re-bases the text at 0.
  EXPECT_TRUE(e.delimiter_list.append(" <>"));
  EXPECT_EQ(e.delimiter_list.view(), "DEF <>");
  EXPECT_EQ(e.delimiter_list.start, 0);
  // The text has 6 bytes by now, and 6 + 75 = 81 is one more than the 80 the field holds. The
  // refused append changes nothing.
  EXPECT_FALSE(e.delimiter_list.append(std::string(75, 'y')));
  EXPECT_EQ(e.delimiter_list.view(), "DEF <>");
  // A damaged length is cut at the end of the data area.
  image[190] = 200;
  // The image still has a start of 3, so of the 80 data bytes 80 - 3 = 77 remain, whatever the
  // stored length says.
  EXPECT_EQ(environment_from_image(image).delimiter_list.view().size(), 77u);
}

// The settings block on the screen rig, with its record and its directory; the program's
// directory is C:\ as well.
struct EnvFileTest : ::testing::Test {
  ScreenRig t;
  SettingsState settings;
  Environment& env = t.env;
  std::string dir = "C:\\";
  void load() { load_environment(settings, env, t.p, dir); }
  void defaults() { apply_defaults(settings, env, t.screen, "C:\\"); }
  void save() { save_environment(settings, t.screen, dir); }
  std::string saved() const { return t.read_host_file("CHAT.ENV"); }
};

TEST_F(EnvFileTest, AMissingFileGivesTheDefaultsAndTheMessage) {
  settings.options.port_choice = 1;
  load();
  EXPECT_TRUE(settings.environment_loaded);
  EXPECT_TRUE(settings.reset_environment);
  t.machine.terminal_output.clear();
  defaults();
  EXPECT_NE(t.machine.terminal_output.find("環境を初期化しました"), std::string::npos);
  save();
  EXPECT_FALSE(settings.environment_loaded);
  const std::string b = saved();
  ASSERT_EQ(b.size(), 512u);
  struct Number {
    size_t offset;
    uint16_t value;
  } numbers[] = {{0, 1},   {2, 0},   {4, 0},   {6, 1},   {8, 2},   {10, 1},  {12, 2},   {14, 1},
                 {16, 0},  {18, 0},  {20, 0},  {298, 2}, {300, 3}, {302, 1}, {304, 200}, {306, 1},
                 {437, 0}};
  for (const Number& n : numbers) EXPECT_EQ(number_at(b, n.offset), n.value) << n.offset;
  EXPECT_EQ(number_at(b, 22), 3);
  EXPECT_EQ(b.substr(26, 3), "C:\\");
  EXPECT_EQ(number_at(b, 106), 11);
  EXPECT_EQ(b.substr(110, 11), "C:\\CHAT.SEL");
  const std::string delimiters = sj("(,) [::] ～<>");
  EXPECT_EQ(delimiters.size(), 13u);
  EXPECT_EQ(number_at(b, 190), delimiters.size());
  EXPECT_EQ(b.substr(194, delimiters.size()), delimiters);
  EXPECT_EQ(number_at(b, 274), 0);
  EXPECT_EQ(b.substr(308, 129), std::string(129, '\0'));
  EXPECT_EQ(b.substr(439, 73), std::string(73, '\0'));
}

TEST_F(EnvFileTest, AnExistingFileIsReadAndWrittenBackWithReservedAreasAndTail) {
  EnvironmentImage image{};
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 251);
  Environment e = environment_from_image(image);
  e.delimiter_list.assign("(,)");
  e.current_pattern.assign("(,)");
  e.log_dir.assign("C:\\");
  e.selection_file.assign("C:\\CHAT.SEL");
  const EnvironmentImage written = environment_image(e);
  t.write_host_file("CHAT.ENV", as_string(written) + "TAIL BYTES");
  load();
  EXPECT_FALSE(settings.reset_environment);
  defaults();  // no reset: nothing changes
  EXPECT_EQ(env.backlog_lines, 53 | 54 << 8);  // the bytes at 304 and 305, taken as they are
  env.time_mode = 0;
  save();
  std::string expected = as_string(written);
  expected[300] = 0;
  expected[301] = 0;
  EXPECT_EQ(saved(), expected + "TAIL BYTES");
}

TEST_F(EnvFileTest, OptionIIgnoresAValidFile) {
  Environment e;
  e.port = 1;
  e.backlog_lines = 500;
  t.write_host_file("CHAT.ENV", as_string(environment_image(e)));
  settings.reset_environment = true;
  settings.options.port_choice = 0;
  load();
  defaults();
  EXPECT_EQ(env.port, 0);
  EXPECT_EQ(env.backlog_lines, 200);
}

TEST_F(EnvFileTest, AShortFileCountsAsUnreadable) {
  Environment e;
  e.backlog_lines = 500;
  t.write_host_file("CHAT.ENV", as_string(environment_image(e)).substr(0, 400));
  load();
  EXPECT_TRUE(settings.reset_environment);
  defaults();
  EXPECT_EQ(env.backlog_lines, 200);
  save();
  EXPECT_EQ(saved().size(), 512u);
}

TEST_F(EnvFileTest, LoadingTwiceReadsOnce) {
  load();
  env.bell_mode = 7;
  Environment other;
  t.write_host_file("CHAT.ENV", as_string(environment_image(other)));
  load();
  EXPECT_EQ(env.bell_mode, 7);
}

TEST_F(EnvFileTest, SavingFailsWithTheMessageAndOnlyOnce) {
  dir = "C:\\NOWHERE\\";
  load();
  t.machine.terminal_output.clear();
  save();
  EXPECT_NE(t.machine.terminal_output.find("環境が保存できません"), std::string::npos);
  t.machine.terminal_output.clear();
  save();  // environment_loaded was cleared: nothing more
  EXPECT_EQ(t.machine.terminal_output.find("環境が保存できません"), std::string::npos);
}

TEST_F(EnvFileTest, AWriteErrorShowsTheMessage) {
  load();
  t.machine.fail(FileOp::write, "CHAT.ENV", ENOSPC);
  t.machine.terminal_output.clear();
  save();
  EXPECT_NE(t.machine.terminal_output.find("環境が保存できません"), std::string::npos);
}

// Whatever step of the save fails, the file of the earlier run stays as it was, byte for
// byte, and nothing is left beside it.
TEST_F(EnvFileTest, AFailedSaveLeavesTheOldFileWhole) {
  Environment e;
  e.bell_mode = 1;
  const std::string before = as_string(environment_image(e)) + "TAIL BYTES";
  struct Fault {
    FileOp op;
    const char* path_part;
    int error;
  };
  struct Case {
    const char* name;
    std::vector<Fault> faults;
  } cases[] = {
      // A full disk under an overlay: opening the old file for writing needs room as well.
      {"full disk", {{FileOp::open_write, "CHAT.ENV", ENOSPC}, {FileOp::write, "", ENOSPC}}},
      {"no room for the new file", {{FileOp::create, "", ENOSPC}}},
      {"write fault", {{FileOp::write, "", EIO}}},
      {"replacing fails", {{FileOp::rename, "", EIO}}},
  };
  for (const Case& c : cases) {
    t.write_host_file("CHAT.ENV", before);
    settings.environment_loaded = false;
    load();
    env.bell_mode = 2;  // a change the save would write
    t.machine.faults.clear();
    for (const Fault& f : c.faults) t.machine.fail(f.op, f.path_part, f.error);
    t.machine.terminal_output.clear();
    save();
    EXPECT_EQ(saved(), before) << c.name;
    EXPECT_NE(t.machine.terminal_output.find("環境が保存できません"), std::string::npos) << c.name;
    EXPECT_EQ(files_in_root(t), std::vector<std::string>{"CHAT.ENV"}) << c.name;
    present(t.p);  // the rows under the message box back on the terminal
  }
  // Without a fault the new block replaces the old one and keeps its tail.
  t.machine.faults.clear();
  settings.environment_loaded = false;
  load();
  env.bell_mode = 2;
  save();
  std::string expected = before;
  expected[8] = 2;  // bell_mode, the one change
  EXPECT_EQ(saved(), expected);
  EXPECT_EQ(files_in_root(t), std::vector<std::string>{"CHAT.ENV"});
}

TEST_F(EnvFileTest, NothingIsSavedWhenNothingWasLoaded) {
  save();
  EXPECT_FALSE(t.host_file_exists("CHAT.ENV"));
}

}  // namespace
}  // namespace chat3
