// What handling a received line does, seen from outside: the screen, the backscroll, the
// log file, the bell, the member list and the learned handle.
#include <gtest/gtest.h>
#include <unistd.h>

#include "input/sending.h"
#include "line/takeover.h"
#include "app/run_state.h"
#include "members/highlight.h"
#include "receiving_fixture.h"

namespace chat3 {
namespace {

// Feeds single lines, byte by byte in Shift-JIS, through receive_byte and then looks at what each
// one left behind in the run state, on the terminal and on disk. The fixture starts every test
// with pattern "[::]", bell mode 2, log mode 2, commands shown and one window, and a test changes
// just the settings it is about. With one window on the standard screen the newest line stands in
// row 21 and the one before it in row 20. A test that reads the log calls open_log before the line
// and flush_log_if_idle before today_log.
struct Received : ::testing::Test, ReceivingFixture {};

TEST_F(Received, OrdinaryLineIsShownKeptAndLogged) {
  open_log(rs.files.log, rs.disk, screen, false);
  line("[::Ann]hello");
  EXPECT_EQ(row_text(21), "[::Ann]hello");
  EXPECT_EQ(t.attr(21, 1), NORMAL_ATTR);
  EXPECT_EQ(newest_stored(), "[::Ann]hello");
  flush_log_if_idle(rs.files.log, screen);
  EXPECT_EQ(today_log(), "[::Ann]hello\r\n");
  // One speaker has joined, so the other two entries were in the list before the line came.
  EXPECT_EQ(rs.members.list.member_count, 3);
  EXPECT_TRUE(rs.incoming.incoming_line.empty());
}

TEST_F(Received, CommandResponsesFollowShowCommandsAndLogMode) {
  // A response is hidden when show_commands is 0 and left out of the log when log_mode is 1. The
  // two settings do not affect each other, so all four pairings are tried.
  struct Case {
    int show_commands, log_mode;
    bool shown, logged;
  } cases[] = {{0, 2, false, true}, {1, 2, true, true}, {1, 1, true, false}, {0, 1, false, false}};
  for (const auto& c : cases) {
    // Each case needs its own run: a Host already in the member list or a line already in the
    // backscroll or log would spoil the expectations of the next case.
    ReceivingFixture f;
    f.rs.env.show_commands = static_cast<uint16_t>(c.show_commands);
    f.rs.env.log_mode = static_cast<uint16_t>(c.log_mode);
    // The fixture's mode 2 would ring for Host as a new speaker even when the line is hidden, so
    // the bell could not tell shown from hidden.
    f.rs.env.bell_mode = 1;
    open_log(f.rs.files.log, f.rs.disk, f.screen, false);
    // Bells are compared as a difference, so that any rung while the run was set up do not count.
    const int bells = f.bells();
    f.line("[::Host]list|a [x] b");
    flush_log_if_idle(f.rs.files.log, f.screen);
    SCOPED_TRACE(testing::Message() << "show_commands " << c.show_commands << " log_mode " << c.log_mode);
    EXPECT_EQ(f.row_text(21) == "[::Host]list|a [x] b", c.shown);
    EXPECT_EQ(has_stored_lines(screen_of(f.rs)), c.shown) << "a hidden response is not kept either";
    EXPECT_EQ(f.bells() - bells, c.shown ? 1 : 0) << "bell mode 1 rings only for shown lines";
    EXPECT_EQ(f.today_log(), c.logged ? "[::Host]list|a [x] b\r\n" : "");
    EXPECT_EQ(f.rs.members.list.member_count, 3) << "the speaker joins the list either way";
    // An ordinary line is logged with either log mode.
    f.line("[::Ann]plain");
    flush_log_if_idle(f.rs.files.log, f.screen);
    EXPECT_NE(f.today_log().find("[::Ann]plain\r\n"), std::string::npos);
  }
}

// The bar comes first, then a "[" somewhere after it, then a "]" after that; nothing has to stand
// between them, as "|[]" shows. In "a[b]|c" the brackets come before the bar, and in "a|b]c[d"
// they are the wrong way round.
TEST(CommandText, NeedsBarThenBracketsInOrder) {
  EXPECT_TRUE(is_command_text("a|b[c]d"));
  EXPECT_TRUE(is_command_text("|[]"));
  EXPECT_FALSE(is_command_text("a[b]|c"));
  EXPECT_FALSE(is_command_text("a|b]c[d"));
  EXPECT_FALSE(is_command_text("a|b[c"));
  EXPECT_FALSE(is_command_text("plain"));
}

// The text has the bar and the brackets in order, and responses are set to be hidden, so it is the
// missing speaker alone that keeps this line on the screen.
TEST_F(Received, ALineWithoutASpeakerIsNeverACommandResponse) {
  rs.env.show_commands = 0;
  line("list|a [x] b");
  EXPECT_EQ(row_text(21), "list|a [x] b");
}

TEST_F(Received, LogModeZeroWritesNothing) {
  open_log(rs.files.log, rs.disk, screen, false);
  // The log is already open here, so the mode in force when a line arrives decides whether it is
  // written.
  rs.env.log_mode = 0;
  line("[::Ann]hello");
  line("no speaker at all");
  flush_log_if_idle(rs.files.log, screen);
  EXPECT_EQ(today_log(), "");
  EXPECT_EQ(row_text(21), "no speaker at all");
}

TEST_F(Received, OwnEchoTeachesMyHandleAndKeepsItsWindowFreeOnline) {
  // These two fields stand for a line just sent: its text, and the flag that its echo is still to
  // come. Both the flag and an equal text are needed before a speaker is taken as the user.
  rs.input.last_sent_line.assign("hello there");
  rs.input.own_line_awaited = true;
  line("[::Ann]hello");  // not the sent text
  EXPECT_TRUE(rs.incoming.my_handle.empty());
  line("[::Me]hello there");
  EXPECT_EQ(rs.incoming.my_handle.str(), "Me                  ");
  // Window slots count from 1 and 0 means none, so Ann, who holds entries[0], has slot 1.
  EXPECT_EQ(rs.incoming.line.window_slot, 0) << "the user's own handle takes no window by itself";
  EXPECT_EQ(rs.windows.entries[0].handle.str(), "Ann                 ");
  EXPECT_TRUE(rs.windows.entries[1].handle.empty());
  EXPECT_EQ(rs.env.auto_assign, 1) << "auto_assign is put back";
  // The newest echo wins.
  rs.input.own_line_awaited = true;
  // The flag was set again for this echo because the first one used it up; last_sent_line still
  // holds the same text.
  line("[::Me2]hello there");
  EXPECT_EQ(rs.incoming.my_handle.str(), "Me2                 ");
}

// A sent line is the user's own once: a member who repeats it later is not the user.
TEST_F(Received, AMemberRepeatingTheSentLineDoesNotTakeTheUsersHandle) {
  rs.env.line_speed = 9600;
  rs.env.echo_mode = 1;  // no echo to wait for: the broadcast is what counts
  Screen screen = screen_of(rs);
  start_line(rs.line, screen);
  ASSERT_FALSE(rs.line.offline);
  send_line_to_service(rs.input, rs.incoming, rs.line, screen, sj("こんばんは～"));
  // A sent line ends with a carriage return alone, while received lines are ended by the line
  // feed.
  EXPECT_EQ(t.machine.line_output, sj("こんばんは～") + "\r");
  line("[MINE0001:01:まさる]こんばんは～");
  // Same text, but the first broadcast already counted as the user's own, so this speaker is an
  // ordinary member.
  line("[KTA20002:01:ﾐﾕｷ]こんばんは～");
  // The name is 6 bytes in Shift-JIS, and 14 blanks fill the handle up to its 20.
  EXPECT_EQ(rs.incoming.my_handle.str(), sj("まさる") + std::string(14, ' '));
  // Had the second speaker been learned as the user, this line would come out in the mention
  // colour.
  line("[ABC12345:01:Taro]ﾐﾕｷさん、元気？");
  EXPECT_EQ(t.attr(21, 1), NORMAL_ATTR);
  // The handle is found in running text although it is stored with 14 blanks behind it, so the
  // padding takes no part in the search.
  line("[ABC12345:01:Taro]まさるさん、元気？");
  EXPECT_EQ(t.attr(21, 1), MENTION_ATTR);

  // The user naming themself is no mention.
  send_line_to_service(rs.input, rs.incoming, rs.line, screen, sj("まさるです"));
  line("[MINE0001:01:まさる]まさるです");
  EXPECT_EQ(t.attr(21, 1), NORMAL_ATTR);
  EXPECT_EQ(slot_attr(rs.screen.backscroll, newest_slot()), NORMAL_ATTR);
}

TEST_F(Received, OwnEchoOfflineTeachesMyHandleAndTakesAWindow) {
  // The one difference from the online case is that the user's own handle now gets a window like
  // that of any other speaker.
  rs.line.offline = true;
  rs.input.last_sent_line.assign("hi");
  rs.input.own_line_awaited = true;
  line("[::handle]hi");
  EXPECT_EQ(rs.incoming.my_handle.str(), "handle              ");
  EXPECT_EQ(rs.incoming.line.window_slot, 1);
  EXPECT_EQ(rs.windows.entries[0].handle.str(), "handle              ");
}

// An empty text equals the empty last line only once the user has sent one.
TEST_F(Received, EmptyTextTeachesMyHandleOnlyAfterAnEmptyLineWasSent) {
  // last_sent_line is empty from the start, so the texts are already equal here; the flag that is
  // not set is what stops Ann from becoming the user.
  line("[::Ann]");
  EXPECT_TRUE(rs.incoming.my_handle.empty());
  rs.input.own_line_awaited = true;  // the user sent an empty line: its echo is the user's own
  line("[::Me]");
  EXPECT_EQ(rs.incoming.my_handle.str(), "Me                  ");
}

TEST_F(Received, BellByMode) {
  // Ann names the user once, Bob is highlighted, Carl says nothing for the user; the user's
  // own echo names them too, which is no mention.
  struct Case {
    int bell_mode;
    int expected;
  } cases[] = {
      {0, 0},
      {1, 5},  // every shown line with a speaker
      {2, 4},  // new speakers only: Ann, Bob, Carl, Me
      {3, 2},  // mentions and highlighted handles: Ann's "hi Me", Bob's line
  };
  for (const auto& c : cases) {
    ReceivingFixture f;
    f.rs.env.bell_mode = static_cast<uint16_t>(c.bell_mode);
    // Highlighted handles are kept in the same 20-byte padded form as the speaker of a line.
    f.rs.members.highlight_list[0].assign("Bob                 ");
    f.rs.incoming.my_handle.assign("Me                  ");
    const int before = f.bells();
    f.line("[::Ann]one");
    f.line("[::Ann]hi Me");
    // The line names the user but has no speaker, so it rings in none of the modes: mode 1 gives 5
    // bells for these six lines, not 6.
    f.line("nobody speaks here, Me");
    f.line("[::Bob]three");
    f.line("[::Carl]four");
    f.line("[::Me]it is Me");
    EXPECT_EQ(f.bells() - before, c.expected) << "bell_mode " << c.bell_mode;
  }
}

TEST_F(Received, MentionBellRingsWhetherOrNotMentionsAreColoured) {
  rs.env.bell_mode = 3;
  rs.env.highlight_mentions = 0;
  rs.incoming.my_handle.assign("Me                  ");
  const int before = bells();
  line("[::Ann]hi Me");
  EXPECT_EQ(bells() - before, 1);
  EXPECT_EQ(t.attr(21, 1), NORMAL_ATTR) << "the colour still follows highlight_mentions";
}

// The first response is hidden but still puts Host into the member list, which rings in the
// fixture's mode 2. By the second one Host is no longer new.
TEST_F(Received, NewSpeakerRingsInModeTwoEvenWhenHidden) {
  rs.env.show_commands = 0;
  const int before = bells();
  line("[::Host]x|[y]");
  EXPECT_EQ(bells() - before, 1);
  line("[::Host]x|[y]");
  EXPECT_EQ(bells() - before, 1);
}

TEST_F(Received, HighlightAndMentionColours) {
  rs.members.highlight_list[0].assign("Bob                 ");
  rs.incoming.my_handle.assign("Me                  ");
  line("[::Ann]hi Me");
  EXPECT_EQ(t.attr(21, 1), 0x6F);
  EXPECT_EQ(t.attr(21, 80), 0x6F) << "the whole padded row";
  // The colour is stored with the line in the backscroll, so it can be shown again later in the
  // same colour.
  EXPECT_EQ(slot_attr(rs.screen.backscroll, newest_slot()), 0x6F);
  line("[::Bob]hi Me");
  EXPECT_EQ(t.attr(21, 1), 0x2F) << "a highlighted speaker wins over a mention";
  // The earlier mention has scrolled up one row and kept its colour.
  EXPECT_EQ(t.attr(20, 1), 0x6F);
  line("[::Ann]nothing for you");
  EXPECT_EQ(t.attr(21, 1), NORMAL_ATTR);
  line("Me without a speaker");
  EXPECT_EQ(t.attr(21, 1), NORMAL_ATTR);
  rs.env.highlight_mentions = 0;
  line("[::Ann]hi Me");
  EXPECT_EQ(t.attr(21, 1), NORMAL_ATTR);
  EXPECT_EQ(current_attribute(t.p), NORMAL_ATTR) << "back to the normal colour";
}

// No line has been sent, so my_handle is still empty and the aliases are all there is to look for.
TEST_F(Received, BeforeSendingOnlyAliasesMention) {
  rs.incoming.alias_list[0].assign("Taro");
  // An empty string is found in every text, so without a special rule this entry would colour each
  // line with a speaker.
  rs.incoming.alias_list[1].assign("");
  rs.incoming.alias_count = 2;
  line("[::Ann]hello everyone");
  EXPECT_EQ(t.attr(21, 1), NORMAL_ATTR) << "an empty alias never matches";
  line("[::Ann]hello Taro");
  EXPECT_EQ(t.attr(21, 1), 0x6F);
}

TEST_F(Received, AliasesFromHandleTxt) {
  rs.paths.program_dir.assign("C:\\");
  load_aliases(rs.incoming, rs.platform, rs.paths.program_dir.view());
  EXPECT_EQ(rs.incoming.alias_count, 0) << "no file, no aliases";
  // The file has 14 lines: a name, a blank one, one with a tab, one of 30 letters and ten more.
  // Ten are kept, so the last is the sixth of the "more" lines, "more5"; the 30 letters are cut to
  // 20.
  std::string file = sj("たろう") + "\r\n\r\nab\tc\r\n" + std::string(30, 'L') + "\r\n";
  for (int i = 0; i < 10; ++i) file += "more" + std::to_string(i) + "\r\n";
  t.write_host_file("HANDLE.TXT", file);
  load_aliases(rs.incoming, rs.platform, rs.paths.program_dir.view());
  ASSERT_EQ(rs.incoming.alias_count, 10);
  EXPECT_EQ(rs.incoming.alias_list[0].str(), sj("たろう"));
  EXPECT_EQ(rs.incoming.alias_list[1].str(), "") << "a blank line counts, and never matches";
  EXPECT_EQ(rs.incoming.alias_list[2].str(), "ab     c");
  EXPECT_EQ(rs.incoming.alias_list[3].str(), std::string(20, 'L'));
  EXPECT_EQ(rs.incoming.alias_list[9].str(), "more5");
  line("[::Ann]hello たろう");
  EXPECT_EQ(t.attr(21, 1), 0x6F);

  // A line too long to read costs no name after it.
  t.write_host_file("HANDLE.TXT", "Hanako\r\n" + std::string(3000, 'x') + "\r\nJiro\r\n");
  load_aliases(rs.incoming, rs.platform, rs.paths.program_dir.view());
  // The count is 2, not 12: a second load replaces the names of the first.
  ASSERT_EQ(rs.incoming.alias_count, 2);
  EXPECT_EQ(rs.incoming.alias_list[1].str(), "Jiro");
}

TEST_F(Received, HandleTxtIsReadOnlyAsFarAsItsTenNames) {
  rs.paths.program_dir.assign("C:\\");
  std::string head;
  for (int i = 0; i < 12; ++i) head += "name" + std::to_string(i) + "\r\n";
  for (const int64_t tail : {int64_t{8} << 20, int64_t{70} << 20}) {
    t.write_host_file("HANDLE.TXT", head);
    // truncate lengthens the file to 8 or 70 MiB past the names without writing that much data.
    ASSERT_EQ(truncate(t.host("HANDLE.TXT").c_str(), static_cast<off_t>(head.size() + tail)), 0);
    t.machine.file_bytes_read = 0;
    load_aliases(rs.incoming, rs.platform, rs.paths.program_dir.view());
    ASSERT_EQ(rs.incoming.alias_count, 10) << tail;
    EXPECT_EQ(rs.incoming.alias_list[0].str(), "name0");
    EXPECT_EQ(rs.incoming.alias_list[9].str(), "name9");
    // The limit is the same 262144 bytes for both sizes, so reading must stop soon after the tenth
    // name however long the file is.
    EXPECT_LE(t.machine.file_bytes_read, 256 * 1024) << tail;
  }
}

TEST_F(Received, LongLinesAreCutInto79ColumnPieces) {
  open_log(rs.files.log, rs.disk, screen, false);
  // 7 characters of speaker and 93 of text make 100, cut into pieces of 79 and 21.
  const std::string hundred = "[::Ann]" + std::string(93, 'x');
  line(hundred);
  flush_log_if_idle(rs.files.log, screen);
  EXPECT_EQ(row_text(20), hundred.substr(0, 79));
  EXPECT_EQ(row_text(21), hundred.substr(79));
  // Each piece is a line of its own in the log too.
  EXPECT_EQ(today_log(), hundred.substr(0, 79) + "\r\n" + hundred.substr(79) + "\r\n");

  // 39 double-byte characters take 78 columns; the 40th would start at column 79.
  line(repeated("あ", 41));
  // 41 characters are 82 columns: 39 fit into the first piece, which leaves 2 for the next.
  EXPECT_EQ(row_text(20), repeated("あ", 39));
  EXPECT_EQ(row_text(21), "ああ");
  EXPECT_EQ(newest_stored(), sj("ああ"));
}

// Pieces of at most the given columns; a double-byte character is never split.
TEST(CutPiece, Cases) {
  const std::string kanji40 = repeated("\x88\x9f", 40);  // 亜
  // Some literals are broken before a "b" because the compiler would otherwise read that letter as
  // one more digit of the hex escape.
  struct Case {
    std::string text;
    int columns;
    std::string piece, rest;
  } cases[] = {
      {std::string(100, 'x'), 79, std::string(79, 'x'), std::string(21, 'x')},
      {std::string(79, 'x'), 79, std::string(79, 'x'), ""},
      {kanji40, 79, kanji40.substr(0, 78), "\x88\x9f"},  // the 40th would start at column 79
      {"a\x88\x9f" "b", 2, "a", "\x88\x9f" "b"},
      {"\xb1\xb2\xb3", 2, "\xb1\xb2", "\xb3"},       // half-width katakana take one column
      {"", 79, "", ""},
  };
  for (const Case& c : cases) {
    const ScreenPiece cut = cut_piece(c.text, c.columns);
    EXPECT_EQ(std::string(cut.piece), c.piece) << c.text;
    EXPECT_EQ(std::string(cut.rest), c.rest) << c.text;
  }
}

TEST_F(Received, LineFeedAloneDoesNothing) {
  open_log(rs.files.log, rs.disk, screen, false);
  const std::string before = t.row(21);
  // The byte goes in directly with no text before it, so the line under assembly is empty when it
  // ends.
  receive_byte(rs.incoming, 10);
  flush_log_if_idle(rs.files.log, screen);
  EXPECT_EQ(t.row(21), before);
  EXPECT_FALSE(has_stored_lines(screen_of(rs)));
  EXPECT_EQ(today_log(), "");
}

TEST_F(Received, WithAViewOpenOnlyTheLiveRowsScroll) {
  line("[::Ann]first");
  line_back(screen_of(rs));  // opens the view
  ASSERT_EQ(rs.screen.view_mode, ViewMode::backscroll);
  // Row 1 belongs to the open view and row 15 is the separator under it; both are noted before the
  // second line arrives.
  const std::string top = t.row(1), separator = row_bytes(t.p, 15);
  line("[::Ann]second");
  EXPECT_EQ(t.row(1), top);
  // The separator stays; its last four cells tell that a line came behind the view.
  EXPECT_EQ(row_bytes(t.p, 15).substr(0, 76), separator.substr(0, 76));
  EXPECT_EQ(row_text(21), "[::Ann]second");
  EXPECT_EQ(row_text(20), "[::Ann]first");
}

// A taller screen gives the single area every row above the input line: at 40 rows lines
// scroll through rows 1 to 36, and under an open view through rows 31 to 36 only.
TEST_F(Received, AtFortyRowsTheAreaScrollsRowsOneToThirtySixAndUnderAViewItsSixLiveRows) {
  set_screen_rows(t.p, 40);
  for (int r = 37; r <= 40; ++r) {
    at(t.p, r, 1);
    // The rows below the area are filled with a marker, so a scroll that reached too far would
    // show.
    put_text(t.p, std::string(80, 'z'));
  }
  for (int i = 1; i <= 50; ++i) line("[::Ann]line " + std::to_string(i));
  for (int r = 1; r <= 36; ++r) EXPECT_EQ(row_text(r), "[::Ann]line " + std::to_string(r + 14)) << r;
  for (int r = 37; r <= 40; ++r) EXPECT_EQ(row_text(r), std::string(80, 'z')) << "row " << r << " is not the area's";

  rs.screen.view_mode = ViewMode::backscroll;  // the view's rows are its own; only the live rows move
  // 31 entries let the row number 1 to 30 serve as the index; entry 0 is not used.
  std::vector<std::string> above(31);
  // The last four cells of a row are left out, since those of the separator change when a line
  // arrives behind the view.
  for (int r = 1; r <= 30; ++r) above[static_cast<size_t>(r)] = row_bytes(t.p, r).substr(0, 76);
  for (int i = 51; i <= 53; ++i) line("[::Ann]line " + std::to_string(i));
  for (int r = 1; r <= 30; ++r) EXPECT_EQ(row_bytes(t.p, r).substr(0, 76), above[static_cast<size_t>(r)]) << r;
  for (int r = 31; r <= 36; ++r) EXPECT_EQ(row_text(r), "[::Ann]line " + std::to_string(r + 17)) << r;
  for (int r = 37; r <= 40; ++r) EXPECT_EQ(row_text(r), std::string(80, 'z')) << r;
}

TEST_F(Received, WithMemberWindowsTheLineIsStillKeptAndLogged) {
  open_log(rs.files.log, rs.disk, screen, false);
  set_window_count(rs.windows, 3);
  line("[::Ann]in a window");
  flush_log_if_idle(rs.files.log, screen);
  EXPECT_EQ(newest_stored(), "[::Ann]in a window");
  EXPECT_EQ(today_log(), "[::Ann]in a window\r\n");
}

TEST_F(Received, SpeakerOfEveryShownLineIsRouted) {
  line("[::Ann]one");
  line("[::Bob]two");
  EXPECT_EQ(rs.windows.entries[0].handle.str(), "Ann                 ");
  EXPECT_EQ(rs.windows.entries[1].handle.str(), "Bob                 ");
  // Ann already holds the first window, so speaking again gives slot 1 and takes no further entry.
  line("[::Ann]three");
  EXPECT_EQ(rs.incoming.line.window_slot, 1);
  rs.env.show_commands = 0;
  line("[::Cid]x|[y]");
  EXPECT_TRUE(rs.windows.entries[2].handle.empty()) << "a hidden line is not routed";
}

}  // namespace
}  // namespace chat3
