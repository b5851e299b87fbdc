// The file view: showing a file over rows 1 to 14, scrolling it, the text test, searching,
// copying its top line, sending it line by line, the help file, and closing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../incoming/receiving_fixture.h"
#include "commands/file_view.h"
#include "line/takeover.h"
#include "screen/geometry.h"
#include "screen/popups.h"
#include "screen/views.h"

namespace chat3 {
namespace {

std::string numbered_lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

struct FileView : ::testing::Test, ReceivingFixture {
  FileView() { rs.paths.program_dir.assign("C:\\"); }
  // The help file is the way into the view that needs no chooser.
  void show(const std::string& bytes) {
    t.write_host_file("CHAT3.HLP", bytes);
    help_function(rs.commands, screen, rs.paths.program_dir.view());
  }
  // Rows 1 to 14 as text, the empty rows at the end left off.
  std::vector<std::string> view_rows() const {
    std::vector<std::string> out;
    for (int r = 1; r <= chat3::view_rows(t.p); ++r) out.push_back(row_text(r));
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
  void type_in_input_line(const std::string& text) { rs.screen.editor.live.before_cursor.assign(text); }
  void go_online() {
    rs.env.line_speed = 9600;
    rs.env.echo_mode = 1;
    start_line(rs.line, screen);
    ASSERT_FALSE(rs.line.offline);
  }
};

TEST_F(FileView, FiveLinesLeaveTheRestBlankAndScrollUntilOneIsLeft) {
  show(numbered_lines(5));
  ASSERT_EQ(rs.screen.view_mode, ViewMode::file_view);
  EXPECT_EQ(view_rows(), (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4", "line 5"}));
  EXPECT_EQ(row_bytes(t.p, 15).substr(36, 6), " file ");
  EXPECT_EQ(t.attr(15, 1), YELLOW);
  EXPECT_EQ(t.attr(15, 37), YELLOW);

  const Grid whole = t.p.console.grid;
  view_end_function(screen);
  EXPECT_TRUE(t.p.console.grid == whole) << "a view shorter than 14 rows already shows the end";

  for (int i = 0; i < 6; ++i) view_forward_function(screen);
  EXPECT_EQ(view_rows(), std::vector<std::string>{"line 5"});
  EXPECT_EQ(rs.commands.lines_shown, 1);
  view_back_function(screen);
  EXPECT_EQ(view_rows(), (std::vector<std::string>{"line 4", "line 5"}));
  view_start_function(screen);
  EXPECT_EQ(view_rows().size(), 5u);
  EXPECT_EQ(row_text(1), "line 1");
}

TEST_F(FileView, EndShowsTheLastFourteenAndHeldShiftScrollsBackToTheFirstLine) {
  show(numbered_lines(30));
  view_end_function(screen);
  EXPECT_EQ(row_text(1), "line 17");
  EXPECT_EQ(row_text(14), "line 30");
  view_back_function(screen);  // without Shift: one line
  EXPECT_EQ(row_text(1), "line 16");
  t.p.keyboard.kitty = true;  // the terminal reports the Shift key itself
  t.p.keyboard.shift_held = true;
  view_back_function(screen);
  EXPECT_EQ(row_text(1), "line 1");
  EXPECT_EQ(row_text(14), "line 14");
  t.p.keyboard.shift_held = false;
  view_forward_function(screen);
  EXPECT_EQ(row_text(1), "line 2") << "the position followed the held scroll";
  EXPECT_EQ(row_text(14), "line 15");
}

TEST(TextTest, ControlBytesInTheFirstHundred) {
  const std::string prose(90, 'a');
  struct Case {
    std::string bytes;
    bool text;
  } cases[] = {
      {std::string(10, '\x01') + prose, true},
      {std::string(11, '\x01') + prose, false},
      {std::string(5, '\x1b') + std::string(6, '\x0e') + prose, false},
      {std::string(40, '\t') + std::string(20, '\n') + "\x0b\x0c\r" + prose, true},
      {std::string(10, '\x08') + "\x1f" + prose, false},
      {std::string(100, 'a') + std::string(20, '\x01'), true},  // beyond the first 100
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_text(c.bytes), c.text) << c.bytes.size() << " bytes";
}

TEST_F(FileView, NotTextRingsAndShowsNothing) {
  const int before = bells();
  show(std::string(11, '\x02') + "rest\r\n");
  EXPECT_EQ(bells() - before, 1);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(rs.commands.view_file, -1);
}

TEST_F(FileView, SearchStartsAfterTheTopLineAndGivingUpKeepsThePlace) {
  show(joined({"apple 1", "x", "apple 3", "x", "x", "apple 6", "pear"}));
  type_in_input_line(" apple ");
  view_search_function(screen);
  EXPECT_EQ(row_text(1), "apple 3") << "the top line itself is not a hit";
  view_search_function(screen);
  EXPECT_EQ(row_text(1), "apple 6");
  const Grid at_hit = t.p.console.grid;
  view_search_function(screen);
  EXPECT_TRUE(t.p.console.grid == at_hit) << "nothing further: the view stays";
  view_forward_function(screen);
  EXPECT_EQ(row_text(1), "pear") << "the position came back with it";
}

TEST_F(FileView, CopyTypesTheTopLineFittedTo79Columns) {
  show(joined({"first", std::string(100, 'w'), "third"}));
  view_copy_function(screen);
  EXPECT_EQ(t.p.keyboard.typeahead, "first");
  view_forward_function(screen);
  view_copy_function(screen);
  EXPECT_EQ(t.p.keyboard.typeahead, std::string(79, 'w'));
  view_forward_function(screen);
  EXPECT_EQ(row_text(1), "third") << "copying left the position where it was";
}

TEST_F(FileView, SendingGoesFromTheTopLineAndAnEmptyLineAsOneBlank) {
  go_online();
  show(joined({"one", "two", "", "four", "five"}));
  view_forward_function(screen);
  view_forward_function(screen);
  ASSERT_EQ(row_text(2), "four");
  for (int i = 1; i <= 3; ++i) t.machine.receive("[::svc]ok " + std::to_string(i) + "\r\n", 1000 * i);
  const std::vector<std::string> view_before = view_rows();
  send_file_function(rs.commands, rs.input, rs.incoming, rs.line, screen);
  EXPECT_EQ(t.machine.line_output, " \rfour\rfive\r");
  EXPECT_EQ(view_rows(), view_before);
  view_forward_function(screen);
  EXPECT_EQ(row_text(1), "four") << "the position is back before the top line";
}

// A line too long to read is not sent as a blank in its place: the sending stops before it
// and says why, and what was sent stays sent.
TEST_F(FileView, SendingStopsWithAWordAtALineTooLongToRead) {
  go_online();
  show(joined({"one", std::string(2000, 'x'), "three"}));
  t.machine.receive("[::svc]ok 1\r\n", 1000);
  const std::vector<std::string> view_before = view_rows();
  send_file_function(rs.commands, rs.input, rs.incoming, rs.line, screen);
  EXPECT_EQ(t.machine.line_output, "one\r");
  EXPECT_NE(t.machine.terminal_output.find("ファイル内に異常に長い行(1Kﾊﾞｲﾄ超)が有ります。"), std::string::npos);
  EXPECT_FALSE(error_pending(t.p));
  EXPECT_EQ(view_rows(), view_before);
  view_forward_function(screen);
  EXPECT_EQ(row_text(1), "") << "the position is back before the top line";
}

TEST_F(FileView, EscapeWhileTheServiceHasNotAnsweredStopsSending) {
  go_online();
  show(numbered_lines(3));
  t.machine.type("\x1b", 1000);
  send_file_function(rs.commands, rs.input, rs.incoming, rs.line, screen);
  EXPECT_EQ(t.machine.line_output, "line 1\r");
  EXPECT_EQ(row_text(1), "line 1");
  view_copy_function(screen);
  EXPECT_EQ(t.p.keyboard.typeahead, "line 1");
}

TEST_F(FileView, SendingWithoutAFileRingsTheBell) {
  go_online();
  const int before = bells();
  send_file_function(rs.commands, rs.input, rs.incoming, rs.line, screen);
  EXPECT_EQ(bells() - before, 1);
  EXPECT_EQ(t.machine.line_output, "");
}

TEST_F(FileView, HelpFallsBackToTheKeyFileAndWithoutEitherTellsWhy) {
  t.write_host_file("CHAT3.KEY", "key file line\r\n");
  help_function(rs.commands, screen, rs.paths.program_dir.view());
  EXPECT_EQ(row_text(1), "key file line");
  view_close_function(screen);
  ASSERT_EQ(rs.screen.view_mode, ViewMode::none);

  t.write_host_file("CHAT3.HLP", "help line\r\n");
  help_function(rs.commands, screen, rs.paths.program_dir.view());
  EXPECT_EQ(row_text(1), "help line");
  view_close_function(screen);

  std::remove(t.host("CHAT3.HLP").c_str());
  std::remove(t.host("CHAT3.KEY").c_str());
  const int before = bells();
  help_function(rs.commands, screen, rs.paths.program_dir.view());
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(bells() - before, 1);
  EXPECT_NE(t.machine.terminal_output.find("ファイルが有りません。"), std::string::npos);
  EXPECT_FALSE(error_pending(t.p));
}

// The member windows give way once when a view opens from the display area, and their layout
// comes back once when it closes; a file replacing another view does neither.
int gave_way = 0;
int restored = 0;

TEST_F(FileView, LayoutGivesWayOnceAndComesBackOnClose) {
  gave_way = restored = 0;
  rs.screen.hooks.give_way_to_single_area = [](void*) { ++gave_way; };
  rs.screen.hooks.restore_layout = [](void*) { ++restored; };
  for (int i = 1; i <= 30; ++i) store_line(screen, NORMAL_ATTR, "said " + std::to_string(i));
  view_back_function(screen);  // the backscroll view
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  show(numbered_lines(3));
  EXPECT_EQ(rs.screen.view_mode, ViewMode::file_view);
  help_function(rs.commands, screen, rs.paths.program_dir.view());  // the same file again, replacing itself
  EXPECT_EQ(gave_way, 1);
  EXPECT_EQ(restored, 0);
  const int shown = rs.commands.view_file;
  view_close_function(screen);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(rs.commands.view_file, -1);
  EXPECT_LT(t.p.files.open[shown].fd, 0) << "the shown file was closed";
  EXPECT_EQ(row_text(1), "said 10") << "the display area is redrawn from the backscroll";
  EXPECT_EQ(row_text(21), "said 30");
}

// Function 14: each close brings the chooser back where it was left; a file that is not text
// rings and the chooser comes again; cancelling it leaves the view.
TEST_F(FileView, ClosingAViewFromTheChooserBringsTheChooserBack) {
  t.write_host_file("view/A.TXT", "alpha\r\n");
  t.write_host_file("view/B.TXT", "beta\r\n");
  t.write_host_file("view/BIN.DAT", std::string(20, '\x01'));
  rs.paths.program_dir.assign("C:\\VIEW\\");
  const std::string down = "\x1b[B", enter = "\r";
  // Items: the drive item, ".", "..", A TXT, B TXT, BIN DAT.
  keys({down + down + down + enter, down + enter, down + enter, "\x1b"}, 2000);
  gave_way = restored = 0;
  rs.screen.hooks.give_way_to_single_area = [](void*) { ++gave_way; };
  rs.screen.hooks.restore_layout = [](void*) { ++restored; };

  choose_file_function(rs.commands, rs.files.chooser, rs.disk, screen, rs.keys.key_table, rs.paths.program_dir.view());
  EXPECT_EQ(row_text(1), "alpha");
  EXPECT_TRUE(rs.commands.reopen_chooser);
  view_close_function(screen);
  EXPECT_EQ(row_text(1), "beta") << "the chooser came back on A, and B was picked";
  EXPECT_EQ(rs.screen.view_mode, ViewMode::file_view);
  const int before = bells();
  view_close_function(screen);  // BIN.DAT is refused, then the chooser is cancelled
  EXPECT_EQ(bells() - before, 1);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(rs.commands.view_file, -1);
  EXPECT_FALSE(rs.commands.reopen_chooser);
  EXPECT_EQ(gave_way, 1);
  EXPECT_EQ(restored, 1);
  EXPECT_TRUE(t.machine.keys.empty()) << "every scripted key was used";
}

TEST_F(FileView, AFileThatCannotBeOpenedIsToldAndTheChooserComesAgain) {
  t.write_host_file("view/A.TXT", "alpha\r\n");
  t.machine.fail(FileOp::open_read, "A.TXT", EACCES);
  rs.paths.program_dir.assign("C:\\VIEW\\");
  keys({"\x1b[B\x1b[B\x1b[B\r", "\x1b"}, 2000);
  choose_file_function(rs.commands, rs.files.chooser, rs.disk, screen, rs.keys.key_table, rs.paths.program_dir.view());
  EXPECT_NE(t.machine.terminal_output.find("ファイルが有りません"), std::string::npos);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_FALSE(error_pending(t.p));
  EXPECT_TRUE(t.machine.keys.empty()) << "the chooser came again and took the Escape";
}

// The view reads only what it shows: a file larger than any whole read (sparse here: the
// gap is one long line of zero bytes) opens, and its end is reached.
TEST_F(FileView, AFileOfAnySizeOpensAndItsEndIsReached) {
  const std::string path = t.host("BIG.TXT");
  {
    std::ofstream f(path, std::ios::binary);
    f << std::string(120, 'a') << "\r\n";
    f.seekp((80ll << 20) - 200);
    f << "\r\n" << numbered_lines(14);
  }
  rs.paths.program_dir.assign("C:\\");
  t.write_host_file("CHAT3.HLP", "");
  std::filesystem::rename(path, t.host("CHAT3.HLP"));
  help_function(rs.commands, screen, rs.paths.program_dir.view());
  ASSERT_EQ(rs.screen.view_mode, ViewMode::file_view);
  EXPECT_EQ(t.machine.terminal_output.find("ファイルが大きすぎます"), std::string::npos);
  EXPECT_EQ(row_text(1), std::string(79, 'a'));
  EXPECT_EQ(row_text(2), "") << "the line of zero bytes is too long to show";
  view_end_function(screen);
  EXPECT_EQ(row_text(1), "line 1");
  EXPECT_EQ(row_text(14), "line 14");
  EXPECT_LE(t.p.files.open[rs.commands.view_file].buffer.capacity(), 1u << 20) << "the file is not held whole";
}

// The day's log goes on growing while it is viewed: the end and paging reach lines written
// after the view opened.
TEST_F(FileView, AGrowingFileIsReadToItsNewEnd) {
  show(numbered_lines(20));
  view_end_function(screen);
  ASSERT_EQ(row_text(14), "line 20");
  {
    std::ofstream f(t.host("CHAT3.HLP"), std::ios::binary | std::ios::app);
    for (int i = 21; i <= 40; ++i) f << "line " << i << "\r\n";
  }
  view_end_function(screen);
  EXPECT_EQ(row_text(1), "line 27");
  EXPECT_EQ(row_text(14), "line 40");
  {
    std::ofstream f(t.host("CHAT3.HLP"), std::ios::binary | std::ios::app);
    f << "line 41\r\n";
  }
  view_forward_function(screen);
  EXPECT_EQ(row_text(14), "line 41") << "a step forward at the end meets the new line";
}

// While the view shows the end it follows what the file gains, as `less +F` does; scrolled
// back, it stays where the user put it.
TEST_F(FileView, AViewAtTheEndFollowsTheFileAsItGrows) {
  auto append = [&](int first, int last) {
    std::ofstream f(t.host("CHAT3.HLP"), std::ios::binary | std::ios::app);
    for (int i = first; i <= last; ++i) f << "line " << i << "\r\n";
  };
  show(numbered_lines(5));
  append(6, 8);
  follow_file_end(rs.commands, screen);
  EXPECT_EQ(view_rows().size(), 8u) << "a short view fills its rows";
  append(9, 30);
  follow_file_end(rs.commands, screen);
  EXPECT_EQ(row_text(1), "line 17");
  EXPECT_EQ(row_text(14), "line 30");
  const std::string keys_before = t.p.keyboard.typeahead;

  view_back_function(screen);
  append(31, 31);
  const Grid scrolled = t.p.console.grid;
  follow_file_end(rs.commands, screen);
  EXPECT_TRUE(t.p.console.grid == scrolled) << "scrolled back: not followed";
  view_end_function(screen);
  EXPECT_EQ(row_text(14), "line 31");
  follow_file_end(rs.commands, screen);
  EXPECT_EQ(row_text(14), "line 31") << "nothing new: the view stays";
  EXPECT_EQ(t.p.keyboard.typeahead, keys_before);
}

// A file cut short while viewed is never read past its new end: the view closes and says so.
TEST_F(FileView, AFileCutShortWhileViewedClosesTheViewWithAWord) {
  show(numbered_lines(40));
  view_page_forward(screen);
  std::filesystem::resize_file(t.host("CHAT3.HLP"), 30);
  view_page_forward(screen);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(rs.commands.view_file, -1);
  EXPECT_NE(t.machine.terminal_output.find("ファイルが短くなりました。"), std::string::npos);
  EXPECT_FALSE(error_pending(t.p));
}

TEST_F(FileView, AFileReplacedWhileViewedClosesTheViewWithAWord) {
  show(numbered_lines(40));
  t.write_host_file("NEW.TXT", numbered_lines(50));
  std::filesystem::rename(t.host("NEW.TXT"), t.host("CHAT3.HLP"));
  view_page_forward(screen);
  EXPECT_EQ(rs.screen.view_mode, ViewMode::none);
  EXPECT_NE(t.machine.terminal_output.find("ファイルが置き換えられました。"), std::string::npos);
  EXPECT_FALSE(error_pending(t.p));
}

// A look at the keyboard is a system call: the search looks once at its start and then on
// the clock, never once a line.
TEST_F(FileView, SearchLooksAtTheKeyboardOnTheClockNotPerLine) {
  show(numbered_lines(300000) + "needle\r\n");
  auto waits_of = [&](const std::string& text) {
    type_in_input_line(text);
    const int before = t.machine.waits;
    view_search_function(screen);
    return t.machine.waits - before;
  };
  const int one_line = waits_of("line 2");
  ASSERT_EQ(row_text(1), "line 2");
  EXPECT_LE(waits_of("needle") - one_line, 1) << "300000 lines, in no time, cost what one line costs";
  EXPECT_EQ(row_text(1), "needle");

  // Work that takes time still sees an Escape typed while it runs.
  view_start_function(screen);
  t.machine.clock_step_ms = 25;
  t.machine.type("\x1b", 30);
  type_in_input_line("needle");
  view_search_function(screen);
  EXPECT_EQ(row_text(1), "line 1") << "abandoned before the needle";
  EXPECT_TRUE(t.machine.keys.empty());
}

TEST_F(FileView, EscapeEndsASearchWithTheViewAsItWas) {
  std::string many = numbered_lines(300) + "needle\r\n";
  show(many);
  type_in_input_line("needle");
  t.machine.type("\x1b");
  pump(t.p);
  t.machine.now += 100;  // a lone Escape is a key once its sequence time has passed
  const Grid before = t.p.console.grid;
  view_search_function(screen);
  EXPECT_TRUE(t.p.console.grid == before);
  view_forward_function(screen);
  EXPECT_EQ(row_text(1), "line 2") << "the position came back";
  view_search_function(screen);
  EXPECT_EQ(row_text(1), "needle") << "without Escape it is found";
}

// A line too long for the line reader (over 1 KB) keeps its row, so that steps back and
// forward still meet the same lines.
TEST_F(FileView, AnOverlongLineKeepsItsRowEmpty) {
  show("first\r\n" + std::string(2000, 'x') + "\r\nthird\r\n");
  EXPECT_EQ(view_rows(), (std::vector<std::string>{"first", "", "third"}));
  view_forward_function(screen);
  view_forward_function(screen);
  EXPECT_EQ(row_text(1), "third");
  view_back_function(screen);
  view_back_function(screen);
  EXPECT_EQ(view_rows(), (std::vector<std::string>{"first", "", "third"}));
  EXPECT_FALSE(error_pending(t.p));
}

TEST_F(FileView, TheMousePagesByTwelveLines) {
  show(numbered_lines(40));
  view_page_forward(screen);
  EXPECT_EQ(row_text(1), "line 13");
  view_page_forward(screen);
  view_page_forward(screen);
  EXPECT_EQ(row_text(1), "line 37") << "forward stops with the last line on top";
  EXPECT_EQ(row_text(4), "line 40");
  view_page_back(screen);
  EXPECT_EQ(row_text(1), "line 25");
  EXPECT_EQ(row_text(14), "line 38");
}

}  // namespace
}  // namespace chat3
