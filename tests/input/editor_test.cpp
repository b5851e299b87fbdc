// The input-line editor: each case starts from a line with the cursor in it, applies keys or
// editing functions and checks the text, the cursor and what rows 22 and 23 show.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/mouse_routing.h"
#include "app/adapters_input.h"
#include "input/input_line.h"
#include "line/takeover.h"
#include "screen/backscroll.h"
#include "screen/line_editor.h"
#include "app/run_state.h"
#include "support/helpers.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

using Step = std::function<void(RunState&)>;

// A key as the editor handles it when no function took it.
Step key(KeyCode c) {
  return [c](RunState& rs) {
    // Functions such as move_right look at current_key themselves, so it has to be set before one
    // of them runs.
    rs.screen.current_key = c;
    if (c == 13) enter_line(screen_of(rs));
    else if (c == 8) backspace(screen_of(rs));
    else if (c == 9) insert_tab(screen_of(rs));
    else insert_char(screen_of(rs), c);
  };
}
Step keys(const std::string& sjis) {
  return [sjis](RunState& rs) {
    // The step is taken inside the loop, because a character is one or two bytes long.
    for (size_t i = 0; i < sjis.size();) {
      // A two-byte character becomes a single key code, so "あ" is one keystroke and not two.
      const KeyCode c = char_at(sjis, i);
      key(c)(rs);
      i += code_size(c);
    }
  };
}
Step fn(void (*op)(Screen&)) {
  // The Screen is made when the step runs, from the run state of the case, since the table is
  // built before any run state exists.
  return [=](RunState& rs) { op(screen_of(rs)); };
}
// A function run by a cursor key (28 right, 29 left) with Ctrl held or not.
Step cursor_key(KeyCode code, bool ctrl, void (*op)(Screen&)) {
  return [=](RunState& rs) {
    // Ctrl is read from the keyboard state and not from the key code, so both are set here: with
    // Ctrl held, code 28 goes to the end of the line, while another key bound to the same function
    // still moves by one character.
    rs.platform.keyboard.ctrl = ctrl;
    rs.screen.current_key = code;
    op(screen_of(rs));
    // Later steps of the same case must not find Ctrl still held.
    rs.platform.keyboard.ctrl = false;
  };
}
Step repeat(int n, Step s) {
  return [n, s](RunState& rs) { for (int i = 0; i < n; ++i) s(rs); };
}

std::string a(int n) { return std::string(n, 'a'); }
// Three double-width characters take columns 1 to 6, which is why the text of the line starts in
// column 7.
const std::string PROMPT = "入力＞";
const std::string HIRA_A = sj("あ");

// One edit: the line as two strings that meet at the cursor, the steps to run, and what must come
// out. The two wanted strings check the position as well as the text, because a wrong cursor would
// split the line elsewhere.
struct EditCase {
  const char* name;
  std::string before, after;  // Shift-JIS
  std::vector<Step> steps;
  std::string want_before, want_after;
  int row, col;               // the cursor afterwards
  std::string row22, row23;   // UTF-8 from column 7, trailing blanks cut
};

// The parameter is a position in the list that edit_cases() returns, so the number in a test's
// name tells which case it is.
class EditTable : public ::testing::TestWithParam<int> {};

// A row takes 73 bytes from column 7, which puts the cursor in column 80 when they are typed.
// Column 80 itself is used just for the second half of a two-byte character that starts in column
// 79. Row 23 also starts at column 7, so the 74th byte stands there and leaves the cursor in
// column 8.
std::vector<EditCase> edit_cases() {
  // 146 bytes, two rows of 73, are all the line can hold.
  const std::string full = digits(146);
  // Typing into a full line pushes characters out at its end: 10 + 1 + 135 is again 146. A
  // two-byte character after 145 bytes would make 147 and is refused. TAB fills to the next
  // multiple of 8, so after 3 bytes it needs 5 blanks; with 143 bytes in the line that would be
  // 148, and nothing is inserted. move_other_row adds or takes away 73 bytes: position 80 becomes
  // 7, and the full end, 146, first steps back to 145 and so lands on 72.
  return {
      {"73 bytes fill row 22 and leave the cursor in column 80", a(72), "", {keys("b")},
       a(72) + "b", "", 22, 80, a(72) + "b", ""},
      {"the 74th byte goes to row 23 column 7", a(73), "", {keys("b")},
       a(73) + "b", "", 23, 8, a(73), "b"},
      {"a two-byte character in column 79 takes column 80 too", a(72), "", {keys(HIRA_A), keys("b")},
       a(72) + HIRA_A + "b", "", 23, 8, a(72) + "あ", "b"},
      {"a two-byte character at column 80 wraps whole", a(73), "", {keys(HIRA_A)},
       a(73) + HIRA_A, "", 23, 9, a(73), "あ"},
      {"column 80 loses the half of a character pushed to row 23", "", a(72) + HIRA_A + "b", {keys("x")},
       "x", a(72) + HIRA_A + "b", 22, 8, "x" + a(72), "あb"},
      {"full line, cursor at the end: ignored", full, "", {keys("x")},
       full, "", 23, 80, full.substr(0, 73), full.substr(73)},
      {"full line, cursor inside: the last character is pushed out", full.substr(0, 10), full.substr(10),
       {keys("x")}, full.substr(0, 10) + "x", full.substr(10, 135), 22, 18,
       full.substr(0, 10) + "x" + full.substr(10, 62), full.substr(72, 73)},
      {"a two-byte character after 145 bytes does not fit", digits(145), "", {keys(HIRA_A)},
       digits(145), "", 23, 79, digits(73), digits(145).substr(73)},
      {"a two-byte character in a full line pushes two bytes out", full.substr(0, 4), full.substr(4),
       {keys(HIRA_A)}, full.substr(0, 4) + HIRA_A, full.substr(4, 140), 22, 13,
       full.substr(0, 4) + "あ" + full.substr(4, 67), full.substr(71, 73)},
      {"an unbound PF code is ignored", "ab", "", {key(0x8843)}, "ab", "", 22, 9, "ab", ""},
      {"control and DEL bytes are ignored, katakana is typed", "", "", {key(3), key(127), key(0xB1)},
       "\xB1", "", 22, 8, "ｱ", ""},
      {"TAB after 3 bytes inserts 5 blanks", "abc", "", {key(9), keys("x")},
       "abc     x", "", 22, 16, "abc     x", ""},
      {"TAB after 8 bytes inserts 8 blanks", digits(8), "", {key(9)},
       digits(8) + std::string(8, ' '), "", 22, 23, digits(8), ""},
      {"TAB whose blanks do not fit inserts nothing", "abc", digits(140), {key(9)},
       "abc", digits(140), 22, 10, "abc" + digits(70), digits(140).substr(70)},
      {"move_other_row on 73 bytes does nothing", "", digits(73), {fn(move_other_row)},
       "", digits(73), 22, 7, digits(73), ""},
      {"move_other_row from the start of 100 bytes goes to column 80", "", digits(100), {fn(move_other_row)},
       digits(73), digits(100).substr(73), 22, 80, digits(73), digits(100).substr(73)},
      {"move_other_row from position 73 goes to the start", digits(73), digits(100).substr(73),
       {fn(move_other_row)}, "", digits(100), 22, 7, digits(73), digits(100).substr(73)},
      {"move_other_row from row 23 goes up 73 bytes", digits(80), digits(100).substr(80), {fn(move_other_row)},
       digits(7), digits(100).substr(7), 22, 14, digits(73), digits(100).substr(73)},
      {"move_other_row at the full end steps back one first", full, "", {fn(move_other_row)},
       digits(72), full.substr(72), 22, 79, digits(73), full.substr(73)},
      {"move right and left by characters", "a" + HIRA_A, "b", {fn(move_left), fn(move_left), fn(move_right)},
       "a", HIRA_A + "b", 22, 8, "aあb", ""},
      {"Ctrl with the right cursor key goes to the end", "a", "bcd", {cursor_key(28, true, move_right)},
       "abcd", "", 22, 11, "abcd", ""},
      {"Ctrl with the left cursor key goes to the start", "abc", "d", {cursor_key(29, true, move_left)},
       "", "abcd", 22, 7, "abcd", ""},
      {"Ctrl with another key bound to move_right moves one", "a", "bcd", {cursor_key(6, true, move_right)},
       "ab", "cd", 22, 9, "abcd", ""},
      {"the right cursor key without Ctrl moves one", "a", "bcd", {cursor_key(28, false, move_right)},
       "ab", "cd", 22, 9, "abcd", ""},
      {"moves at the ends do nothing", "", "", {fn(move_left), fn(move_right), fn(delete_char), key(8)},
       "", "", 22, 7, "", ""},
      {"delete_char takes the character after the cursor", "ab", HIRA_A + "c", {fn(delete_char)},
       "ab", "c", 22, 9, "abc", ""},
      {"delete_char that pulls row 23 up", a(70), digits(10), {fn(delete_char)},
       a(70), digits(10).substr(1), 22, 77, a(70) + "123", "456789"},
      {"start, end, delete to end / start", "abc", "def", {fn(move_to_start), fn(move_right), fn(delete_to_end)},
       "a", "", 22, 8, "a", ""},
      {"delete_to_start", "abc", "def", {fn(delete_to_start)}, "", "def", 22, 7, "def", ""},
      {"move_to_end", "abc", "def", {fn(move_to_end)}, "abcdef", "", 22, 13, "abcdef", ""},
      {"clear_line on a line of two rows", a(80), "", {fn(clear_line)}, "", "", 22, 7, "", ""},
      {"three backspaces are one undo run", "abcde", "", {repeat(3, key(8)), fn(undo_edit)},
       "abcde", "", 22, 12, "abcde", ""},
      {"a movement between deletions starts a new run", "abcde", "",
       {key(8), key(8), fn(move_left), key(8), fn(undo_edit)}, "ab", "c", 22, 9, "abc", ""},
      {"a second undo gives the same state", "abc", "", {fn(clear_line), fn(undo_edit), keys("x"), fn(undo_edit)},
       "abc", "", 22, 10, "abc", ""},
      {"undo after a run of movements", "abc", "", {fn(move_left), fn(move_left), keys("x"), fn(undo_edit)},
       "abc", "", 22, 10, "abc", ""},
      {"cancel_edit on a line with text clears it", "ab", "c", {fn(cancel_edit)}, "", "", 22, 7, "", ""},
  };
}

TEST_P(EditTable, Case) {
  const EditCase c = edit_cases()[GetParam()];
  SCOPED_TRACE(c.name);
  TestSystem t;
  Screen screen = screen_of(t.rs);
  init_line_editor(t.rs.input, t.rs.screen);
  // The prompt is drawn first because the check of row 22 includes it.
  show_input_prompt(t.rs.input, screen);
  auto& e = t.rs.screen.editor.live;
  ASSERT_TRUE(e.before_cursor.assign(c.before));
  ASSERT_TRUE(e.after_cursor.assign(c.after));
  // The two strings were set behind the editor's back, so the rows and the cursor position have to
  // be brought in line with them before the steps run.
  redraw_line(screen_of(t.rs));
  for (const auto& s : c.steps) s(t.rs);
  EXPECT_EQ(e.before_cursor.str(), c.want_before);
  EXPECT_EQ(e.after_cursor.str(), c.want_after);
  // Whatever the steps did, the two parts together must stay within the 146 bytes.
  EXPECT_LE(e.before_cursor.size() + e.after_cursor.size(), 146u);
  EXPECT_EQ(e.cursor_row, c.row);
  EXPECT_EQ(e.cursor_col, c.col);
  EXPECT_EQ(row_text(t.p, 22), without_trailing_blanks(PROMPT + c.row22));
  // Row 23 has no prompt, so its text is expected behind six blanks.
  EXPECT_EQ(row_text(t.p, 23), without_trailing_blanks(c.row23.empty() ? "" : std::string(6, ' ') + c.row23));
}

// The end of the range is not included and comes from the list itself, so a case added to the list
// is run without a change here.
INSTANTIATE_TEST_SUITE_P(Editor, EditTable, ::testing::Range(0, static_cast<int>(edit_cases().size())));

// Whole edits through the key wait, as the main loop runs them.
struct EditorLoop : ::testing::Test {
  TestSystem t;
  Screen screen = screen_of(t.rs);
  void SetUp() override {
    init_line_editor(t.rs.input, t.rs.screen);
    show_input_prompt(t.rs.input, screen);
  }
  // 8000 received lines "[::bob]flooding N" on a line that gives a read each millisecond.
  void start_flood() {
    // Without a pattern no speaker would be split off, and message_text would hold the whole line
    // and not "flooding N".
    t.rs.env.current_pattern.assign("[::]");
    start_line(t.rs.line, screen);
    std::string flood;
    for (int i = 0; i < 8000; ++i) flood += "[::bob]flooding " + std::to_string(i) + "\r\n";
    // Each read of the line moves the clock on by 1 ms, so the flood takes time and keys or
    // signals can fall in the middle of it.
    t.machine.line_read_ms = 1;
    t.machine.receive(flood);
  }
};

TEST_F(EditorLoop, EnterEndsTheLineAndClearsTheRows) {
  t.machine.type("hello\r");
  const auto line = edit_input_line(screen);
  EXPECT_EQ(line.str(), "hello");
  EXPECT_EQ(t.rs.screen.editor.live.end_key, 13);
  EXPECT_EQ(row_text(t.p, 22), PROMPT);
  // The terminal's own cursor is back at the start of the cleared line, behind the prompt.
  EXPECT_EQ(t.p.console.hw_row, 22);
  EXPECT_EQ(t.p.console.hw_col, 7);
}

TEST_F(EditorLoop, EnterOnAnEmptyLineGivesTheEmptyText) {
  t.machine.type("\r");
  EXPECT_TRUE(edit_input_line(screen).empty());
}

TEST_F(EditorLoop, UndoInTheNextLineBringsTheEndedLineBack) {
  t.machine.type("abcd\x08\r");  // the cursor stood after "abc"
  EXPECT_EQ(edit_input_line(screen).str(), "abc");
  // Undo gives back the line that Enter ended, with the cursor where it was, and not the "d" that
  // the backspace removed before that.
  undo_edit(screen_of(t.rs));
  EXPECT_EQ(t.rs.screen.editor.live.before_cursor.str(), "abc");
  EXPECT_EQ(row_text(t.p, 22), PROMPT + "abc");
}

TEST_F(EditorLoop, TypedJapaneseArrivesAsShiftJis) {
  t.machine.type("こんにちは\r");  // the terminal sends UTF-8
  EXPECT_EQ(edit_input_line(screen).str(), sj("こんにちは"));
}

// The character between "a" and "b" has no Shift-JIS code. It costs one bell and is left out, and
// the keys around it are kept.
TEST_F(EditorLoop, ACharacterOutsideShiftJisIsRefusedWithTheBell) {
  t.machine.type("a한b\r");
  const int before = bells_rung(t);
  EXPECT_EQ(edit_input_line(screen).str(), "ab");
  EXPECT_EQ(bells_rung(t) - before, 1);
}

TEST_F(EditorLoop, CancelOnAnEmptyLineOnlyDiscardsTypeAhead) {
  init_line_editor(t.rs.input, t.rs.screen);
  t.machine.type("xyz");
  cancel_edit(screen_of(t.rs));
  KeyCode k = 0;
  // The three typed keys are gone, so none of them can reach the line that follows.
  EXPECT_FALSE(poll_key(t.p, k));
  // On an empty input line cancelling does not end the edit; end_key stays 0.
  EXPECT_EQ(t.rs.screen.editor.live.end_key, 0);
  EXPECT_EQ(row_text(t.p, 22), PROMPT);
}

// An open view comes first: cancel_edit closes it and leaves the text alone, where without a view
// it would clear the line.
TEST_F(EditorLoop, CancelClosesAnOpenViewAndKeepsTheLine) {
  t.rs.screen.view_mode = ViewMode::backscroll;
  t.rs.screen.editor.live.before_cursor.assign("abc");
  cancel_edit(screen_of(t.rs));
  EXPECT_EQ(t.rs.screen.view_mode, ViewMode::none);
  EXPECT_EQ(t.rs.screen.editor.live.before_cursor.str(), "abc");
}

TEST_F(EditorLoop, SwitchLineKeepsEachLineAndReversesThePrompt) {
  EXPECT_EQ(t.attr(22, 1), 0x07);
  auto& e = t.rs.screen.editor.live;
  e.before_cursor.assign("one");
  redraw_line(screen_of(t.rs));
  switch_line(t.rs);
  EXPECT_EQ(t.rs.input.active_line, 1);
  // On the second line the first two characters of the prompt, columns 1 to 4, are shown reversed;
  // the third, from column 5, stays normal.
  EXPECT_EQ(t.attr(22, 1), 0x70);
  EXPECT_EQ(t.attr(22, 3), 0x70);
  EXPECT_EQ(t.attr(22, 5), 0x07);
  EXPECT_EQ(row_text(t.p, 22), PROMPT);
  keys("two")(t.rs);
  switch_line(t.rs);
  EXPECT_EQ(t.attr(22, 1), 0x07);
  // The first line comes back with the text it had when it was left, and the next switch does the
  // same for the second.
  EXPECT_EQ(row_text(t.p, 22), PROMPT + "one");
  switch_line(t.rs);
  EXPECT_EQ(row_text(t.p, 22), PROMPT + "two");
}

TEST_F(EditorLoop, ReceivedLinesAreServedBetweenKeys) {
  t.rs.env.current_pattern.assign("[::]");
  Screen screen = screen_of(t.rs);
  start_line(t.rs.line, screen);
  // The line arrives at 100 ms, between the "x" at 50 and the Enter at 2000, so it has to be
  // handled while the edit waits for a key.
  t.machine.receive("[::bob]hi\r\n", 100);
  t.machine.type("x", 50);
  t.machine.type("\r", 2000);
  EXPECT_EQ(edit_input_line(screen).str(), "x");
  EXPECT_EQ(t.rs.incoming.line.speaker.str(), "bob" + std::string(17, ' '));
  EXPECT_EQ(t.rs.incoming.line.message_text.str(), "hi");
  // The receive ring is empty: everything that came was taken during the wait.
  EXPECT_FALSE(char_ready(t.p));
}

// Received lines that never stop coming keep the key wait from ever sleeping; the lines
// still reach the terminal and a signal still ends the run, within 50 ms.
TEST_F(EditorLoop, AFloodOfReceivedLinesStillReachesTheTerminalAndLetsSignalsIn) {
  start_flood();
  t.machine.signal(SIGNAL_TERMINATE, 300);
  // What the setup wrote is dropped, so the checks below see output from the flood alone.
  t.machine.terminal_output.clear();
  t.machine.terminal_write_times.clear();
  EXPECT_THROW(edit_input_line(screen), TerminateRequest);
  // The signal comes at 300 ms; 50 ms and one read of 1 ms are allowed on top, so the run must end
  // by 351.
  EXPECT_LE(t.machine.now, 300 + 50 + t.machine.line_read_ms);
  EXPECT_FALSE(t.machine.line_input.empty());  // the flood was still on
  ASSERT_FALSE(t.machine.terminal_write_times.empty());
  // The first output must come within 51 ms, long before the flood is over.
  EXPECT_LE(t.machine.terminal_write_times.front(), 50 + t.machine.line_read_ms);
  EXPECT_NE(t.machine.terminal_output.find("flooding"), std::string::npos);
}

// The number in the last received line handled ("[::bob]flooding N"); -1 before any.
int last_flood_line(const RunState& rs) {
  const std::string text = rs.incoming.line.message_text.str();
  const size_t at = text.rfind(' ');
  // rfind with position 0 can match just at the start, so this asks whether the text begins with
  // "flooding". The number follows the last blank: "flooding 12" gives 12, and any other text
  // gives -1.
  return text.rfind("flooding", 0) == 0 && at != std::string::npos ? std::stoi(text.substr(at + 1)) : -1;
}

// Keys are read every few milliseconds of a flood, not only once it is over, and a key read
// is taken before the line after the one under way.
TEST_F(EditorLoop, AKeyTypedDuringAFloodIsTakenBeforeTheNextReceivedLine) {
  start_flood();
  t.machine.type("typed\r", 100);
  // last_flood_line does not return -2, so this value means that the hook was not called.
  int line_when_read = -2;
  // Called when the bytes of a key are read, this notes which received line had been handled by
  // then.
  t.machine.on_key_bytes = [&] { line_when_read = last_flood_line(t.rs); };
  EXPECT_EQ(edit_input_line(screen).str(), "typed");
  EXPECT_FALSE(t.machine.line_input.empty()) << "the flood was over first";
  EXPECT_LE(t.machine.now, 100 + LOOK_EVERY_MS + t.machine.line_read_ms);
  ASSERT_GE(line_when_read, 0);
  // The line under way may still be finished, so the number may grow by one before Enter ends the
  // edit, but not by more.
  EXPECT_LE(last_flood_line(t.rs) - line_when_read, 1) << "received lines were taken before the key";
  EXPECT_EQ(t.machine.unreported_reads, 0);
}

// Paced lines and keys: each wait reports what came and exactly that is read, once; nothing
// is read to find it empty.
TEST_F(EditorLoop, OnlyWhatTheWaitReportedIsReadAndOnlyOnce) {
  t.rs.env.current_pattern.assign("[::]");
  Screen screen = screen_of(t.rs);
  start_line(t.rs.line, screen);
  const int lines = 20;
  // The lines arrive at 100, 200 and so on to 2000 ms. The keys come 30 ms after one of them, so
  // no key shares its moment with a line, and the Enter at 2130 comes after the last.
  for (int i = 0; i < lines; ++i) t.machine.receive("[::bob]paced " + std::to_string(i) + "\r\n", 100 * (i + 1));
  const std::pair<const char*, int64_t> keys[] = {{"a", 130}, {"b", 730}, {"c", 1330}, {"\r", 2130}};
  for (const auto& [k, at_ms] : keys) t.machine.type(k, at_ms);
  // Reads made while the line was started must not count.
  t.machine.terminal_reads = t.machine.line_reads = t.machine.unreported_reads = 0;
  EXPECT_EQ(edit_input_line(screen).str(), "abc");
  EXPECT_EQ(t.rs.incoming.line.message_text.str(), "paced " + std::to_string(lines - 1));
  EXPECT_EQ(t.machine.unreported_reads, 0);
  // Twenty lines take twenty reads and the four keys take four: one read for each arrival and none
  // that finds nothing.
  EXPECT_EQ(t.machine.line_reads, lines);
  EXPECT_EQ(t.machine.terminal_reads, 4);
}

// The break signal does not end the edit: it rings twice, and the Enter at 1000 ms is still taken.
TEST_F(EditorLoop, CtrlBreakBeepsTwiceAndEditingGoesOn) {
  t.machine.signal(SIGNAL_BREAK, 100);
  t.machine.type("\r", 1000);
  const int bells_before = bells_rung(t);
  EXPECT_TRUE(edit_input_line(screen).empty());
  EXPECT_EQ(bells_rung(t) - bells_before, 2);
}

TEST_F(EditorLoop, WaitingForAKeySleepsInsteadOfPolling) {
  t.machine.type("\r", 60000);
  const int before = t.machine.waits;
  // Enter comes after 60000 ms, so waking once a second makes about 60 waits; the limit of 65
  // leaves a little room, while polling would go far beyond it.
  EXPECT_TRUE(edit_input_line(screen).empty());
  EXPECT_LE(t.machine.waits - before, 65);  // about one wake-up a second, for the clock
}

// The mouse buttons over the screen while the input line is edited.
struct MouseCase {
  // One press: the action for the button, the row the mouse is over and whether a view is open,
  // then the view, the line and the bells expected after it.
  const char* name;
  void (*action)(RunState&, int);
  int row;
  bool view_open;
  ViewMode want_view;
  std::string want_line;
  int want_bells;
};

class MouseTable : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseTable, Case) {
  const MouseCase& c = GetParam();
  TestSystem t;
  t.rs.env.backlog_lines = 100;
  reserve_backscroll(screen_of(t.rs));
  // The view needs stored lines to show; 40 are well within the 100 the backscroll is set to.
  for (int i = 0; i < 40; ++i) store_line(screen_of(t.rs), NORMAL_ATTR, "line " + std::to_string(i));
  init_line_editor(t.rs.input, t.rs.screen);
  // The text is there to show which actions clear the line and which leave it alone.
  t.rs.screen.editor.live.before_cursor.assign("abc");
  if (c.view_open) page_back(screen_of(t.rs));
  ASSERT_EQ(t.rs.screen.view_mode, c.view_open ? ViewMode::backscroll : ViewMode::none);
  const int bells_before = bells_rung(t);
  c.action(t.rs, c.row);
  EXPECT_EQ(t.rs.screen.view_mode, c.want_view);
  EXPECT_EQ(input_line_text(screen_of(t.rs)).str(), c.want_line);
  EXPECT_EQ(bells_rung(t) - bells_before, c.want_bells);
}

// Rows 1 to 15 act on the view and row 16 does not. The last argument builds test names such as
// "Case0", because gtest allows no blanks in a test name and the descriptions are full of them.
INSTANTIATE_TEST_SUITE_P(
    Editor, MouseTable,
    ::testing::Values(
        MouseCase{"left over rows 1-7 opens the backscroll", left_button_action, 7, false, ViewMode::backscroll, "abc", 0},
        MouseCase{"left over rows 8-15 opens it too", left_button_action, 15, false, ViewMode::backscroll, "abc", 0},
        MouseCase{"left over row 16 does nothing", left_button_action, 16, false, ViewMode::none, "abc", 0},
        MouseCase{"right over rows 1-15 closes the view", right_button_action, 15, true, ViewMode::none, "abc", 0},
        MouseCase{"right over row 16 clears the line", right_button_action, 16, true, ViewMode::backscroll, "", 0},
        MouseCase{"both over the view keep it open", both_buttons_action, 3, true, ViewMode::backscroll, "abc", 0},
        MouseCase{"both over row 16 with a view open do nothing", both_buttons_action, 16, true, ViewMode::backscroll, "abc", 0},
        MouseCase{"both over row 16 without a view: the layout switch, nothing before a layout was chosen",
                  both_buttons_action, 16, false, ViewMode::none, "abc", 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Dialog fields.
struct Field : EditorLoop {
  // Fields start where the cursor stands. Column 40 is behind the 6 columns of the prompt and 33
  // blanks, which is how the expected rows are put together.
  void at_field() { at(t.p, 22, 40); }
};

// The limit of 6 bytes includes the text already in the field: "/U " takes 3, so "123" still fits
// and "45" is refused.
TEST_F(Field, UFieldOfSixBytesTakesThreeMore) {
  t.rs.screen.editor.live.before_cursor.assign("kept");
  t.rs.screen.editor.field_text.assign("/U ");
  at_field();
  t.machine.type("12345\r");
  EXPECT_TRUE(edit_field(screen_of(t.rs), 6));
  EXPECT_EQ(t.rs.screen.editor.field_text.str(), "/U 123");
  EXPECT_EQ(row_text(t.p, 22), PROMPT + std::string(33, ' ') + "/U 123");
  // The input line and its context come back untouched.
  EXPECT_EQ(t.rs.screen.keyboard_mode, KeyboardMode::input_line);
  EXPECT_EQ(t.rs.screen.editor.live.before_cursor.str(), "kept");
  // edit_field works with the limit of the field, so the 146 of the input line has to be put back
  // afterwards.
  EXPECT_EQ(t.rs.screen.editor.live.capacity, 146);
}

// The caller allows 120 bytes, but field_text has no room for that many. After 79 letters the
// two-byte character would make 81, so it is refused whole and not cut in half.
TEST_F(Field, AFieldHoldsNoMoreThanItsValueCanBringBack) {
  at(t.p, 21, 1);
  t.machine.type(std::string(79, 'a') + "あ\r");
  EXPECT_TRUE(edit_field(screen_of(t.rs), 120));
  EXPECT_EQ(t.rs.screen.editor.field_text.str(), std::string(79, 'a'));
}

TEST_F(Field, CursorStandsAfterTheInitialText) {
  t.rs.screen.editor.field_text.assign("/U ");
  at_field();
  t.machine.type("\r");
  EXPECT_TRUE(edit_field(screen_of(t.rs), 6));
  EXPECT_EQ(t.rs.screen.editor.field_text.str(), "/U ");
  EXPECT_EQ(t.p.console.hw_row, 22);
  // The field starts in column 40 and its 3 bytes of text put the cursor in column 43.
  EXPECT_EQ(t.p.console.hw_col, 43);
}

TEST_F(Field, CancelClearsAFieldWithTextAndCancelsAnEmptyOne) {
  // The mode is set by hand, since cancel_edit is called here without a running edit_field.
  t.rs.screen.keyboard_mode = KeyboardMode::dialog_field;
  t.rs.screen.view_mode = ViewMode::backscroll;  // an open view is not the field's to close
  auto& e = t.rs.screen.editor.live;
  e.capacity = 10;
  e.before_cursor.assign("abc");
  cancel_edit(screen_of(t.rs));
  // The first cancel just empties the field. The second finds it empty and ends it with 27, the
  // code for a cancelled field.
  EXPECT_EQ(e.end_key, 0);
  EXPECT_TRUE(e.before_cursor.empty());
  cancel_edit(screen_of(t.rs));
  EXPECT_EQ(e.end_key, 27);
  EXPECT_EQ(t.rs.screen.view_mode, ViewMode::backscroll);
}

TEST_F(Field, RightButtonClearsThenCancelsLeftButtonEnters) {
  t.rs.screen.keyboard_mode = KeyboardMode::dialog_field;
  auto& e = t.rs.screen.editor.live;
  e.before_cursor.assign("abc");
  // The right button works as cancel does: the first press clears the text, the second ends the
  // field.
  right_button_action(t.rs, 22);
  EXPECT_EQ(e.end_key, 0);
  right_button_action(t.rs, 22);
  EXPECT_EQ(e.end_key, 27);
  e.end_key = 0;
  // Over row 3 the left button would open the backscroll while the input line is edited; in a
  // field it means Enter.
  left_button_action(t.rs, 3);
  EXPECT_EQ(e.end_key, 13);
}

TEST_F(Field, UndoInAFieldBringsThePreviousValue) {
  bind_control_key(t.rs, 'U', 12);  // undo
  t.rs.screen.editor.field_text.assign("new");
  // While a field is edited, undo brings back this value and not the undo text of the input line.
  t.rs.screen.editor.field_previous.assign("old");
  t.rs.screen.editor.live.undo_before.assign("line undo");
  at_field();
  // 0x15 is Ctrl+U, the key bound to undo above.
  t.machine.type("\x15\r");
  ASSERT_TRUE(edit_field(screen_of(t.rs), 20));
  EXPECT_EQ(t.rs.screen.editor.field_text.str(), "old");
  EXPECT_EQ(row_text(t.p, 22), PROMPT + std::string(33, ' ') + "old");
  // The input line keeps its own copy.
  EXPECT_EQ(t.rs.screen.editor.live.undo_before.str(), "line undo");
}

TEST_F(Field, DeletingBlanksTheColumnsTheFieldNoLongerUses) {
  bind_control_key(t.rs, 'D', 6);  // delete the character after the cursor
  bind_control_key(t.rs, 'A', 7);  // to the start
  t.rs.screen.editor.field_text.assign("abcdef");
  at_field();
  // Ctrl+A goes to the start, then Ctrl+D twice removes "a" and "b".
  t.machine.type("\x01\x04\x04\r");
  ASSERT_TRUE(edit_field(screen_of(t.rs), 10));
  EXPECT_EQ(t.rs.screen.editor.field_text.str(), "cdef");
  // If the columns given up were not blanked, the old last letter would stay behind after each
  // deletion and the row would end in "cdefff".
  EXPECT_EQ(row_text(t.p, 22), PROMPT + std::string(33, ' ') + "cdef");
}

TEST_F(Field, ReceivedBytesWaitWhileAFieldIsEdited) {
  Screen screen = screen_of(t.rs);
  start_line(t.rs.line, screen);
  // The bytes arrive at 100 ms, before the first key, so the field is open the whole time they
  // wait.
  t.machine.receive("[::bob]hi\r\n", 100);
  t.machine.type("ab", 200);
  t.machine.type("\r", 1500);
  at_field();
  ASSERT_TRUE(edit_field(screen_of(t.rs), 10));
  EXPECT_EQ(t.rs.screen.editor.field_text.str(), "ab");
  // No byte was taken out of the ring, so no line has begun to form; the line is handled after the
  // field is closed.
  EXPECT_TRUE(t.rs.incoming.incoming_line.empty());
  EXPECT_TRUE(char_ready(t.p));  // still in the receive ring
}

// There is a single field and no second line to go to, so the active line and the text stay as
// they are.
TEST_F(Field, SwitchLineDoesNothingInAField) {
  t.rs.screen.keyboard_mode = KeyboardMode::dialog_field;
  t.rs.screen.editor.live.before_cursor.assign("field");
  switch_line(t.rs);
  EXPECT_EQ(t.rs.input.active_line, 0);
  EXPECT_EQ(t.rs.screen.editor.live.before_cursor.str(), "field");
}

TEST_F(Field, MoveOtherRowDoesNothingInAField) {
  t.rs.screen.keyboard_mode = KeyboardMode::dialog_field;
  // With 100 bytes after the cursor the same call in the input line would move to position 73.
  t.rs.screen.editor.live.after_cursor.assign(digits(100));
  move_other_row(screen_of(t.rs));
  EXPECT_TRUE(t.rs.screen.editor.live.before_cursor.empty());
}

}  // namespace
}  // namespace chat3
