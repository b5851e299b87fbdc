// The selection file and the registered messages: loading by stamp, the escapes of a chosen
// selection line, registering from the input line, and CHAT.MES across runs.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>

#include "../incoming/receiving_fixture.h"
#include "files/messages.h"

using namespace std::string_literals;

namespace chat3 {
namespace {

struct Messages : ::testing::Test, ReceivingFixture {
  Messages() {
    rs.paths.environment_dir.assign("C:\\");
    rs.env.selection_file.assign("C:\\CHAT.SEL");
  }
  bool showed(const std::string& utf8) const { return t.machine.terminal_output.find(utf8) != std::string::npos; }
  // Gives a file of C:\ a local modification time.
  void set_modified(const std::string& name, int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const utimbuf times{std::mktime(&tm), std::mktime(&tm)};
    ASSERT_EQ(utime(t.host(name).c_str(), &times), 0);
  }
  std::vector<std::string> selection() const {
    std::vector<std::string> v;
    for (int i = 0; i < rs.files.selection.count; ++i) v.push_back(rs.files.selection.entries[i].str());
    return v;
  }
  void type_into_input_line(std::string_view text) {
    rs.screen.editor.live.before_cursor.assign(text);
    rs.screen.editor.live.after_cursor.clear();
  }
  std::string typed() const { return t.p.keyboard.typeahead; }
};

TEST(SelectionKeys, EscapesOfAnEntry) {
  struct Case {
    std::string entry, keys;
  } cases[] = {
      {"Hello%", "Hello\r"},
      {"a\\%b", "a%b"},
      {"^", "\x1b"},
      {"a\\^b\\\\c", "a^b\\c"},
      {"50\\%%", "50%\r"},
      {"x\\", "x"},  // nothing after the "\" to take as it is
      // 表 ends in the byte of "\"; its second byte escapes nothing.
      {sj("表%"), sj("表") + "\r"},
      {sj("\\表"), sj("表")},
      {std::string(79, 'a') + sj("あ"), std::string(79, 'a')},  // at most 80 bytes, never half a character
  };
  for (const auto& c : cases) EXPECT_EQ(selection_keys(c.entry).str(), c.keys) << c.entry;
}

TEST(EntryFromLine, TrailingBlanksGoAndSeventyThreeColumnsStay) {
  struct Case {
    std::string line, entry;
  } cases[] = {
      {"hello   ", "hello"},
      {sj("こんにちは　　 "), sj("こんにちは")},
      {"   ", ""},
      {"a\tb", "a      b"},  // the tab to the next column 8k+7
      {std::string(80, 'x'), std::string(73, 'x')},
      {std::string(72, 'x') + sj("あ"), std::string(72, 'x')},  // a double-byte character is never split
      // Blanks a tab gives, or that a dropped control or the cut leaves at the end, go too.
      {"\t", ""},
      {"abc\t", "abc"},
      {"abc \x02", "abc"},
      {std::string(70, 'x') + "   y", std::string(70, 'x')},
      // A lead byte without its trail byte goes, and the control after it with it.
      {"ab\xFC\rcd", "abcd"},
      {"ab\x82 c", "ab c"},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_from_line(c.line).str(), c.entry) << c.line;
}

TEST_F(Messages, FiftyLinesGiveFortyEntriesAndBlankLinesDoNotCount) {
  std::string file;
  for (int i = 1; i <= 50; ++i) file += "line " + std::to_string(i) + "  \r\n" + (i % 10 == 0 ? "   \r\n\r\n" : "");
  t.write_host_file("CHAT.SEL", file);
  rs.files.selection.last_choice = 7;
  load_selection_file(rs.files, rs.disk, screen);
  const auto entries = selection();
  ASSERT_EQ(entries.size(), 40u);
  EXPECT_EQ(entries.front(), "line 1");
  EXPECT_EQ(entries.back(), "line 40");
  EXPECT_EQ(rs.files.selection.last_choice, 1);
}

// Only the lines the list takes are read: a long tail, even past what a whole-file read
// takes (64 MiB), costs nothing and the entries are those of the head.
TEST_F(Messages, TheSelectionFileIsReadOnlyAsFarAsItsFortyEntries) {
  std::string head;
  for (int i = 1; i <= 45; ++i) head += "line " + std::to_string(i) + "\r\n" + (i % 7 == 0 ? "\r\n" : "");
  for (const int64_t tail : {int64_t{8} << 20, int64_t{70} << 20}) {
    t.write_host_file("CHAT.SEL", head);
    ASSERT_EQ(truncate(t.host("CHAT.SEL").c_str(), static_cast<off_t>(head.size() + tail)), 0);
    t.machine.file_bytes_read = 0;
    reread_selection_file(rs.files, rs.disk, screen);
    const auto entries = selection();
    ASSERT_EQ(entries.size(), 40u) << tail;
    EXPECT_EQ(entries.front(), "line 1");
    EXPECT_EQ(entries.back(), "line 40");
    EXPECT_LE(t.machine.file_bytes_read, 256 * 1024) << tail;
    EXPECT_FALSE(showed("選択ファイルが読み出せません")) << tail;
  }
}

TEST_F(Messages, CHATMESKeepsItsLastSixtyInOrderWhateverItsLength) {
  for (const int lines : {59, 60, 61, 1000}) {
    std::string file;
    for (int i = 1; i <= lines; ++i) file += "m" + std::to_string(i) + (i % 3 == 0 ? "\r\n \r\n" : "\r\n");
    t.write_host_file("CHAT.MES", file);
    rs.files.messages.stamp = {};
    load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
    const EntryList<MESSAGE_SLOTS>& list = rs.files.messages;
    const int kept = std::min(lines, MESSAGE_SLOTS);
    ASSERT_EQ(list.count, kept) << lines;
    for (int i = 0; i < kept; ++i) EXPECT_EQ(list.entries[i].str(), "m" + std::to_string(lines - kept + 1 + i)) << lines;
    EXPECT_EQ(list.last_choice, kept) << "the chooser opens on the newest";
  }
}

TEST_F(Messages, ASelectionFileInUtf8IsTakenAsShiftJis) {
  t.write_host_file("CHAT.SEL", "おはよう%\n");
  load_selection_file(rs.files, rs.disk, screen);
  EXPECT_EQ(selection(), std::vector<std::string>{sj("おはよう%")});
}

TEST_F(Messages, TheSelectionFileIsReadAgainOnlyWhenItsStampChanged) {
  t.write_host_file("CHAT.SEL", "one\r\n");
  set_modified("CHAT.SEL", 2026, 5, 10, 12, 0, 0);
  load_selection_file(rs.files, rs.disk, screen);
  EXPECT_EQ(selection(), std::vector<std::string>{"one"});

  // New lines under the same stamp: passed over.
  t.write_host_file("CHAT.SEL", "two\r\n");
  set_modified("CHAT.SEL", 2026, 5, 10, 12, 0, 0);
  load_selection_file(rs.files, rs.disk, screen);
  EXPECT_EQ(selection(), std::vector<std::string>{"one"});

  // Given anew (the same name chosen in the settings): read whatever its stamp.
  reread_selection_file(rs.files, rs.disk, screen);
  EXPECT_EQ(selection(), std::vector<std::string>{"two"});

  // Changed times, among them two that would look alike if the date overlapped the time.
  struct Change {
    const char* text;
    int day, hour, minute, second;
  } changes[] = {{"three", 10, 12, 0, 2}, {"four", 31, 12, 0, 0}, {"five", 31, 12, 8, 0}, {"six", 11, 12, 8, 0}};
  for (const Change& c : changes) {
    t.write_host_file("CHAT.SEL", std::string(c.text) + "\r\n");
    set_modified("CHAT.SEL", 2026, 12, c.day, c.hour, c.minute, c.second);
    load_selection_file(rs.files, rs.disk, screen);
    EXPECT_EQ(selection(), std::vector<std::string>{c.text});
  }
}

// A line too long for the line reader is passed over; the lines after it are still read,
// and CHAT.MES written again keeps them.
TEST_F(Messages, ALineTooLongToReadCostsNoLaterLine) {
  const std::string too_long(2000, 'x');
  t.write_host_file("CHAT.SEL", "one\r\n" + too_long + "\r\ntwo\r\n");
  load_selection_file(rs.files, rs.disk, screen);
  EXPECT_EQ(selection(), (std::vector<std::string>{"one", "two"}));

  t.write_host_file("CHAT.MES", "first\r\n" + too_long + "\r\nsecond\r\n");
  load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  ASSERT_EQ(rs.files.messages.count, 2);
  EXPECT_EQ(rs.files.messages.entries[1].str(), "second");
  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  EXPECT_EQ(t.read_host_file("CHAT.MES"), "first\r\nsecond\r\n");
  EXPECT_FALSE(error_pending(t.p));
}

TEST_F(Messages, AMissingSelectionFileIsToldAndTheListKeepsWhatItHeld) {
  t.write_host_file("CHAT.SEL", "kept\r\n");
  load_selection_file(rs.files, rs.disk, screen);
  std::filesystem::remove(t.host("CHAT.SEL"));
  load_selection_file(rs.files, rs.disk, screen);
  EXPECT_TRUE(showed("選択ファイルが読み出せません"));
  EXPECT_EQ(selection(), std::vector<std::string>{"kept"});
  EXPECT_FALSE(error_pending(t.p));

  // On a drive that is not there either.
  present(t.p);  // the rows under the message box back on the terminal
  t.machine.terminal_output.clear();
  rs.env.selection_file.assign("Q:\\CHAT.SEL");
  load_selection_file(rs.files, rs.disk, screen);
  EXPECT_TRUE(showed("選択ファイルが読み出せません"));
}

TEST_F(Messages, AChosenSelectionLineIsTypedWithItsEscapes) {
  t.write_host_file("CHAT.SEL", sj("Hello%\r\na\\%b\r\n^\r\n"));
  load_selection_file(rs.files, rs.disk, screen);
  struct Case {
    std::vector<std::string> keys;
    std::string typed;
    int last_choice;
  } cases[] = {
      {{"\r"}, "Hello\r", 1},
      {{"\x1f", "\r"}, "a%b", 2},
      {{"\x1f", "\r"}, "\x1b", 3},  // the cursor starts on the line chosen last
      {{"\x1b"}, "", 3},            // cancelled: nothing typed, the cursor stays
  };
  for (const Case& c : cases) {
    t.p.keyboard.typeahead.clear();
    int64_t at = 700;
    for (const auto& k : c.keys) t.machine.type(k, at += 700);
    choose_selection_function(rs.files, screen, rs.keys.key_table);
    EXPECT_EQ(typed(), c.typed) << c.typed;
    EXPECT_EQ(rs.files.selection.last_choice, c.last_choice);
  }
  EXPECT_TRUE(showed("メッセージ選択"));
}

TEST_F(Messages, WithoutSelectionLinesFunction26TypesNothing) {
  keys({"\r"});
  choose_selection_function(rs.files, screen, rs.keys.key_table);
  EXPECT_EQ(typed(), "");
  EXPECT_FALSE(showed("メッセージ選択"));
}

TEST_F(Messages, SixtyOneRegisteredMessagesKeepTheLastSixtyAndTheChooserOpensOnTheNewest) {
  for (int i = 1; i <= 61; ++i) {
    type_into_input_line("message " + std::to_string(i) + "  ");
    register_message_function(rs.files, screen);
  }
  const auto& list = rs.files.messages;
  ASSERT_EQ(list.count, 60);
  EXPECT_EQ(list.entries[0].str(), "message 2");
  EXPECT_EQ(list.entries[59].str(), "message 61");
  EXPECT_TRUE(showed("登録"));

  keys({"\r"});
  choose_message_function(rs.files, screen, rs.keys.key_table);
  EXPECT_EQ(typed(), "message 61");

  // Typed as it stands: no escapes in registered messages.
  type_into_input_line("100%^");
  register_message_function(rs.files, screen);
  t.p.keyboard.typeahead.clear();
  keys({"\r"});
  choose_message_function(rs.files, screen, rs.keys.key_table);
  EXPECT_EQ(typed(), "100%^");
}

TEST_F(Messages, ALineOfBlanksRegistersNothingAndShowsNoNotice) {
  type_into_input_line(sj("  　 "));
  t.machine.terminal_output.clear();
  register_message_function(rs.files, screen);
  EXPECT_EQ(rs.files.messages.count, 0);
  EXPECT_FALSE(showed("登録"));
}

TEST_F(Messages, RegisteredMessagesOutliveTheRunInShiftJis) {
  for (const char* m : {"first", "二番目"}) {
    type_into_input_line(sj(m));
    register_message_function(rs.files, screen);
  }
  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  EXPECT_EQ(t.read_host_file("CHAT.MES"), "first\r\n" + sj("二番目") + "\r\n");
  EXPECT_EQ(files_in_root(t), std::vector<std::string>{"CHAT.MES"});

  // The next run finds them, the cursor on the newest.
  ReceivingFixture next;
  next.rs.paths.environment_dir.assign("C:\\");
  next.t.write_host_file("CHAT.MES", t.read_host_file("CHAT.MES"));
  load_messages(next.rs.files, next.rs.platform, next.rs.paths.environment_dir.view());
  ASSERT_EQ(next.rs.files.messages.count, 2);
  EXPECT_EQ(next.rs.files.messages.entries[1].str(), sj("二番目"));
  EXPECT_EQ(next.rs.files.messages.last_choice, 2);
}

// ﾗー in Shift-JIS (D7 81 5B) reads as UTF-8 too; CHAT.MES is the program's own file and
// always Shift-JIS.
TEST_F(Messages, AMessageWhoseShiftJisReadsAsUtf8OutlivesTheRun) {
  const std::string message = sj("ﾗー");
  ASSERT_EQ(message, "\xD7\x81\x5B");
  type_into_input_line(message);
  register_message_function(rs.files, screen);
  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  ReceivingFixture next;
  next.rs.paths.environment_dir.assign("C:\\");
  next.t.write_host_file("CHAT.MES", t.read_host_file("CHAT.MES"));
  load_messages(next.rs.files, next.rs.platform, next.rs.paths.environment_dir.view());
  ASSERT_EQ(next.rs.files.messages.count, 1);
  EXPECT_EQ(next.rs.files.messages.entries[0].str(), message);
}

TEST_F(Messages, LoadingKeepsTheLastSixtyLinesAndSkipsBlankOnes) {
  std::string file;
  for (int i = 1; i <= 70; ++i) file += "m" + std::to_string(i) + "\r\n \r\n";
  t.write_host_file("CHAT.MES", file);
  load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  ASSERT_EQ(rs.files.messages.count, 60);
  EXPECT_EQ(rs.files.messages.entries[0].str(), "m11");
  EXPECT_EQ(rs.files.messages.entries[59].str(), "m70");
}

TEST_F(Messages, AMissingMessageFileGivesAnEmptyListWithoutAWord) {
  const int before = bells();
  load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  EXPECT_EQ(rs.files.messages.count, 0);
  EXPECT_EQ(bells(), before);
  EXPECT_FALSE(error_pending(t.p));
}

TEST_F(Messages, AfterSavingTheFileIsNotReadAgainUntilItChanges) {
  type_into_input_line("saved");
  register_message_function(rs.files, screen);
  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  type_into_input_line("only in memory");
  register_message_function(rs.files, screen);
  load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());  // as after a command that left CHAT.MES alone
  EXPECT_EQ(rs.files.messages.count, 2);

  t.write_host_file("CHAT.MES", "edited\r\n");
  set_modified("CHAT.MES", 2026, 1, 2, 3, 4, 6);
  load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  ASSERT_EQ(rs.files.messages.count, 1);
  EXPECT_EQ(rs.files.messages.entries[0].str(), "edited");
}

TEST_F(Messages, NoMessagesLeaveAnExistingFileAlone) {
  t.write_host_file("CHAT.MES", "from before\r\n");
  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());  // nothing was loaded or registered
  EXPECT_EQ(t.read_host_file("CHAT.MES"), "from before\r\n");
}

// Whatever step of the save fails, the messages of earlier runs stay in CHAT.MES byte for
// byte, nothing is left beside it and nothing is said.
TEST_F(Messages, AFailedSaveLeavesTheOldMessageFileWhole) {
  const std::string before = "old one\r\nold two\r\n";
  struct Case {
    const char* name;
    FileOp op;
    int error;
  } cases[] = {
      {"full disk", FileOp::write, ENOSPC},
      {"no room for the new file", FileOp::create, ENOSPC},
      {"full at closing", FileOp::close, ENOSPC},
      {"replacing fails", FileOp::rename, EACCES},
  };
  for (const Case& c : cases) {
    t.write_host_file("CHAT.MES", before);
    rs.files.messages = {};
    load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
    type_into_input_line("new one");
    register_message_function(rs.files, screen);
    t.machine.faults.clear();
    t.machine.fail(c.op, "CHAT.MES", c.error);
    const int bells_before = bells();
    save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
    t.machine.faults.clear();
    EXPECT_EQ(t.read_host_file("CHAT.MES"), before) << c.name;
    EXPECT_EQ(files_in_root(t), std::vector<std::string>{"CHAT.MES"}) << c.name;
    EXPECT_EQ(bells(), bells_before) << c.name;
    EXPECT_FALSE(error_pending(t.p)) << c.name;
  }
  // Without a fault the new list replaces the old file.
  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  EXPECT_EQ(t.read_host_file("CHAT.MES"), before + "new one\r\n");
}

// A CHAT.MES that is there but cannot be read keeps the messages in it: the run's own are
// added after them, or, when it cannot be written either, it stays as it was.
TEST_F(Messages, AMessageFileThatCannotBeReadIsAddedToNotReplaced) {
  const std::string before = "old one\r\n";
  struct Case {
    const char* name;
    bool writable;
    std::string after;
  } cases[] = {
      {"writable", true, before + "new one\r\n"},
      {"neither readable nor writable", false, before},
  };
  for (const Case& c : cases) {
    t.write_host_file("CHAT.MES", before);
    rs.files.messages = {};
    t.machine.faults.clear();
    t.machine.fail(FileOp::open_read, "CHAT.MES", EACCES);
    if (!c.writable) t.machine.fail(FileOp::open_write, "CHAT.MES", EACCES);
    load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
    EXPECT_EQ(rs.files.messages.count, 0) << c.name;
    type_into_input_line("new one");
    register_message_function(rs.files, screen);
    save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
    t.machine.faults.clear();
    EXPECT_EQ(t.read_host_file("CHAT.MES"), c.after) << c.name;
    EXPECT_EQ(files_in_root(t), std::vector<std::string>{"CHAT.MES"}) << c.name;
    EXPECT_FALSE(error_pending(t.p)) << c.name;
  }
  // Once it reads again, a save replaces it as usual.
  t.write_host_file("CHAT.MES", before);
  rs.files.messages = {};
  load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  EXPECT_EQ(t.read_host_file("CHAT.MES"), before);
  type_into_input_line("later");
  register_message_function(rs.files, screen);
  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  EXPECT_EQ(t.read_host_file("CHAT.MES"), before + "later\r\n");
}

}  // namespace
}  // namespace chat3
