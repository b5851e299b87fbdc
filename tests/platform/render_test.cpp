/*
 * Compares the exact bytes render_frame returns with the shortest update expected, so a
 * superfluous sequence fails as surely as a missing one. A TerminalState holds what the terminal
 * shows and a Console holds what it should show; rendering sends the difference and brings the
 * state up to date. frame_sent then tells the console that its changes went out, which the tests
 * with several frames or hand-set marks rely on. The last tests go through present and
 * handle_resize, with a fake terminal that limits how many bytes it accepts and how large it is.
 */
#include <gtest/gtest.h>

#include "platform/charset.h"
#include "platform/platform.h"
#include "support/fake_machine.h"

namespace chat3 {
namespace {

// A terminal known to show a blank screen in the normal colour, cursor home and visible.
TerminalState known_blank() {
  // A valid state lets the renderer send differences only; otherwise the next frame repaints the
  // screen. Cursor positions count from 1.
  TerminalState t;
  for (auto& row : t.shown) row.fill(Cell{' ', NORMAL_ATTR});
  t.valid = true;
  t.cursor_row = t.cursor_col = 1;
  t.attr = NORMAL_ATTR;
  return t;
}

void put(Console& con, int row, int col, std::string_view bytes, uint8_t attr = NORMAL_ATTR) {
  // Row and column count from 1, the grid from 0. The bytes go straight into the cells, with no
  // wrap at column 80 and no mark in dirty_rows, so the caller must keep the text inside the row.
  for (size_t i = 0; i < bytes.size(); ++i) con.grid[row - 1][col - 1 + i] = {static_cast<uint8_t>(bytes[i]), attr};
}

std::string spaces(int n) { return std::string(n, ' '); }

struct FrameCase {
  const char* name;
  void (*change)(Console&);
  RenderOptions options;
  std::string expected;
};

TEST(Render, SmallestUpdateForEachKindOfChange) {
  // The fields are, in order, double-width ambiguous glyphs, Shift-JIS output and synchronized
  // output.
  const RenderOptions narrow{}, wide{true, false, false}, sjis{false, true, false};
  // In the case of two runs, 0x1E is bright yellow on blue, 93;44, and after ab the cursor stands
  // in column 7, so 13C reaches column 20. A gap of two blanks is written out because ESC[2C would
  // take four bytes. An ambiguous glyph is followed by an explicit move, since the terminal may
  // advance by one cell or by two.
  const FrameCase cases[] = {
      {"nothing changed", [](Console&) {}, narrow, ""},
      {"a changed run", [](Console& c) { put(c, 3, 5, "abc"); }, narrow, "\x1b[3;5Habc\x1b[H"},
      {"two runs in one colour: one colour change",
       [](Console& c) { put(c, 3, 5, "ab", 0x1E); put(c, 3, 20, "cd", 0x1E); },
       narrow, "\x1b[3;5H\x1b[93;44mab\x1b[13Ccd\x1b[H"},
      {"a short gap is resent rather than skipped",
       [](Console& c) { put(c, 1, 1, "a"); put(c, 1, 4, "b"); }, narrow, "a  b\x1b[H"},
      {"only the cursor moved", [](Console& c) { c.hw_row = 7; c.hw_col = 3; }, narrow, "\x1b[7;3H"},
      {"cursor hidden", [](Console& c) { c.hw_visible = false; }, narrow, "\x1b[?25l"},
      {"a wide character", [](Console& c) { put(c, 2, 1, "\x8A\xBF"); c.hw_row = 2; c.hw_col = 3; }, narrow,
       "\x1b[2H漢"},
      {"an ambiguous double-byte glyph, narrow terminal: padded, then placed explicitly",
       [](Console& c) { put(c, 2, 1, "\x81\x9C" "x"); }, narrow, "\x1b[2H● \x1b[2;3Hx\x1b[H"},
      {"an ambiguous double-byte glyph, wide terminal", [](Console& c) { put(c, 2, 1, "\x81\x9C" "x"); }, wide,
       "\x1b[2H●\x1b[2;3Hx\x1b[H"},
      {"a single-cell line piece, narrow terminal", [](Console& c) { put(c, 2, 1, "\x06\x06"); }, narrow,
       "\x1b[2H─\x1b[2;2H─\x1b[H"},
      {"a single-cell line piece, wide terminal: a narrow stand-in", [](Console& c) { put(c, 2, 1, "\x06\x05"); },
       wide, "\x1b[2H-\uFFE8\x1b[H"},
      {"control bytes in cells never reach the terminal", [](Console& c) { put(c, 1, 1, "\x1b[2J\x07"); },
       narrow, "←\x1b[1;2H[2J•\x1b[H"},
      {"an invalid byte and an unmapped pair", [](Console& c) { put(c, 1, 1, "\x80\x85\x40"); }, narrow,
       "\uFFFD\x1b[1;2H〓\x1b[H"},
      {"a broken half is a blank", [](Console& c) { put(c, 1, 79, "a\x8A"); c.grid[0][0].ch = 'z'; }, narrow,
       "z\x1b[77Ca \x1b[H"},
      {"Shift-JIS terminal: bytes unchanged, controls replaced",
       [](Console& c) { put(c, 1, 1, "\x8A\xBF\x1b\xB1"); }, sjis, "\x8A\xBF<\xB1\x1b[H"},
      {"synchronized output: a frame of one write goes bare", [](Console& c) { put(c, 1, 1, "a"); },
       {false, false, true}, "a\x1b[H"},
      {"blanks on black to the end of the row: erased in their colour",
       [](Console& c) { put(c, 3, 1, "ab" + spaces(78), 0x0E); }, narrow, "\x1b[3H\x1b[93;40mab\x1b[K\x1b[H"},
      {"blanks on a colour are written, to show it on every terminal",
       [](Console& c) { put(c, 3, 1, "ab" + spaces(78), 0x1E); }, narrow,
       "\x1b[3H\x1b[93;44mab" + spaces(78) + "\x1b[H"},
      {"blanks in two colours: only the last colour's run is erased",
       [](Console& c) { put(c, 3, 1, spaces(40), 0x0A); put(c, 3, 41, spaces(40), 0x0E); }, narrow,
       "\x1b[3H\x1b[92;40m" + spaces(40) + "\x1b[93;40m\x1b[K\x1b[H"},
      {"a short blank tail costs less written than erased", [](Console& c) { put(c, 3, 77, "ab  ", 0x0E); },
       narrow, "\x1b[3;77H\x1b[93;40mab  \x1b[H"},
  };
  for (const auto& c : cases) {
    TerminalState t = known_blank();
    Console con;
    for (auto& row : con.grid) row.fill(Cell{' ', NORMAL_ATTR});
    c.change(con);
    EXPECT_EQ(render_frame(t, con, c.options), c.expected) << c.name;
    // shown keeps the raw bytes of the cells, not the glyphs sent for them, so a broken half or a
    // replaced control compares equal in the next frame.
    EXPECT_EQ(t.shown, con.grid) << c.name;
    EXPECT_EQ(render_frame(t, con, c.options), "") << c.name << ": a second frame has nothing to send";
  }
}

// Rows 1-21 hold distinct text; the band scrolls up by one and row 21 gets new text.
struct ScrolledBand : ::testing::Test {
  Platform p;
  TerminalState t = known_blank();
  void SetUp() override {
    // Row r is filled with 'A' + r, B to V, so no two rows match and a scroll can be recognised.
    for (int r = 1; r <= 21; ++r) {
      at(p, r, 1);
      put_text(p, std::string(60, static_cast<char>('A' + r)));
    }
    t.shown = p.console.grid;
    p.console.scroll_count = 0;
  }
};

TEST_F(ScrolledBand, SentAsAScrollOfTheBandPlusTheNewRow) {
  scroll_up(p, 1, 21);
  at(p, 21, 1);
  put_text(p, "new");
  EXPECT_EQ(render_frame(t, p.console, {}), "\x1b[1;21r\x1b[S\x1b[21Hnew\x1b[K\x1b[H");
}

TEST_F(ScrolledBand, TheScrollRegionStaysSetUntilAnotherBandOrARepaint) {
  const auto scrolled_frame = [&](int top, int height) {
    scroll_up(p, top, height);
    at(p, top + height - 1, 1);
    put_text(p, "next");
    const std::string out = render_frame(t, p.console, {});
    frame_sent(p.console);
    return out;
  };
  EXPECT_EQ(scrolled_frame(1, 21).substr(0, 10), "\x1b[1;21r\x1b[S");
  EXPECT_EQ(scrolled_frame(1, 21), "\x1b[S\x1b[21Hnext\x1b[K\x1b[H");
  // Band 5 with height 10 ends at row 5 + 10 - 1 = 14.
  EXPECT_EQ(scrolled_frame(5, 10).substr(0, 10), "\x1b[5;14r\x1b[S");
  // The repaint resets the margins with ESC[r, so even the same band has to be set anew
  // afterwards.
  t.valid = false;
  EXPECT_EQ(render_frame(t, p.console, {}).substr(0, 11), "\x1b[0m\x1b[r\x1b[2J");
  frame_sent(p.console);
  EXPECT_EQ(scrolled_frame(5, 10).substr(0, 10), "\x1b[5;14r\x1b[S");
}

TEST_F(ScrolledBand, FoundByComparingRowsWithoutAHint) {
  scroll_down(p, 5, 10);
  p.console.scroll_count = 0;
  EXPECT_EQ(render_frame(t, p.console, {}), "\x1b[5;14r\x1b[T\x1b[5H\x1b[K\x1b[H");
}

TEST_F(ScrolledBand, ManyScrollsInOneFrame) {
  for (int i = 0; i < 3; ++i) scroll_up(p, 1, 21);
  const std::string out = render_frame(t, p.console, {});
  EXPECT_EQ(out.substr(0, 16), "\x1b[1;21r\x1b[S\x1b[S\x1b[S");
  EXPECT_EQ(t.shown, p.console.grid);
}

// A terminal taller than 25 rows gets every row of the grid; one wider than 80 columns
// keeps its own colours right of the grid: no erase or scroll reaches past column 80 in ours.
TEST(Render, TallAndWideTerminals) {
  struct Case {
    const char* name;
    int cols;
    std::string expected;
  };
  // The 78 blanks after ab end at column 80. Where that is the terminal's edge, ESC[K can clear
  // them; with 120 columns it would also clear 81 to 120, so ESC[78X gives the exact count.
  const Case erase_cases[] = {
      {"80 columns: the row end erased to the edge", 80, "\x1b[40H\x1b[93;40mab\x1b[K\x1b[H"},
      {"120 columns: only the grid's cells erased", 120, "\x1b[40H\x1b[93;40mab\x1b[78X\x1b[H"},
  };
  for (const auto& c : erase_cases) {
    Platform p;
    set_screen_rows(p, 40);
    TerminalState t = known_blank();
    frame_sent(p.console);
    set_attribute(p, 0x0E);
    at(p, 40, 1);
    put_text(p, "ab" + spaces(78));
    RenderOptions opt;
    opt.rows = 40;
    opt.cols = c.cols;
    EXPECT_EQ(render_frame(t, p.console, opt), c.expected) << c.name;
  }

  Platform p;
  set_screen_rows(p, 40);
  for (int r = 1; r <= 36; ++r) {
    at(p, r, 1);
    put_text_in(p, 0x1E, std::string(60, static_cast<char>('A' + r % 26)));
  }
  TerminalState t = known_blank();
  t.shown = p.console.grid;
  // The terminal is left on a blue background, which a scroll could spread over the new row across
  // all 120 columns. So ESC[0m has to come before ESC[S: 7 + 4 + 3 = 14 bytes.
  t.attr = 0x1E;
  frame_sent(p.console);
  scroll_up(p, 1, 36);
  RenderOptions opt;
  opt.rows = 40;
  opt.cols = 120;
  const std::string out = render_frame(t, p.console, opt);
  EXPECT_EQ(out.substr(0, 14), "\x1b[1;36r\x1b[0m\x1b[S") << "the row scrolled in is blank in the terminal's colours";
  EXPECT_EQ(t.shown, p.console.grid);
}

TEST(Render, FullRepaintOnlyWhenTheTerminalIsUnknown) {
  Platform p;
  // A default state is not valid: margins, colours and cursor visibility are unknown, so the frame
  // has to set each of them.
  TerminalState t;
  at(p, 1, 1);
  put_text_in(p, 0x4F, "X");
  const std::string out = render_frame(t, p.console, {});
  const std::string start = "\x1b[0m\x1b[r\x1b[2J\x1b[H\x1b[0;97;41mX";
  EXPECT_EQ(out.substr(0, start.size()), start);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
  EXPECT_TRUE(t.valid);
  at(p, 1, 2);
  put_text(p, "y");
  EXPECT_EQ(render_frame(t, p.console, {}).find("\x1b[2J"), std::string::npos);
}

TEST(Render, SynchronizedOutputOnlyAroundAFrameTooLongForOneWrite) {
  Platform p;
  TerminalState t = known_blank();
  const RenderOptions sync{false, false, true};
  for (int r = 1; r <= 20; ++r) {
    at(p, r, 1);
    // Twenty rows of 70 letters are 1400 bytes before positions and colours, which takes the frame
    // past the size asserted below.
    put_text_in(p, static_cast<uint8_t>(r), std::string(70, static_cast<char>('a' + r)));
  }
  const std::string out = render_frame(t, p.console, sync);
  ASSERT_GT(out.size(), 1400u);
  EXPECT_EQ(out.substr(0, 8), "\x1b[?2026h");
  EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
  EXPECT_EQ(out.find("\x1b[?2026", 1), out.size() - 8) << "one pair of markers";
}

// Rows the console did not mark are taken as shown and never looked at; the marked rows are
// compared with what is shown, so a marked row that did not change sends nothing.
TEST(Render, OnlyTheRowsTheConsoleMarkedAreLookedAt) {
  Platform p;
  TerminalState t = known_blank();
  // Drops the marks set so far, so rows 3 and 9 are the only ones marked for this frame; bit 2 is
  // row 3.
  frame_sent(p.console);
  p.console.grid[4][0].ch = 'x';  // behind the console's back: not marked, not sent
  at(p, 9, 1);
  put_text(p, "y");
  p.console.dirty_rows |= 1u << 2;  // marked but equal to what is shown
  EXPECT_EQ(render_frame(t, p.console, {}), "\x1b[9Hy\x1b[H");
}

// Double-byte glyphs come from a small cache: one code never shows another's glyph, and
// a glyph made for one output never reaches the other, frame after frame.
TEST(Render, ADoubleByteCharacterShowsItsOwnGlyphFrameAfterFrame) {
  const std::string KAN = "\x8A\xBF", AN = "\x88\xC1";  // 漢, 庵: they share a place in the cache
  RenderOptions sjis;
  sjis.sjis_output = true;
  // The order puts both characters in turn into the shared place, then switches the output for the
  // same code, so a stale entry of either kind would show.
  const struct {
    std::string bytes;
    RenderOptions options;
    std::string shown;
  } frames[] = {
      {KAN, {}, "漢"}, {AN, {}, "庵"}, {KAN, {}, "漢"}, {KAN, sjis, KAN}, {KAN, {}, "漢"},
      {AN, sjis, AN}, {AN, {}, "庵"}, {"\x81\x40", {}, "\u3000"},
  };
  Console con;
  for (auto& row : con.grid) row.fill(Cell{' ', NORMAL_ATTR});
  for (const auto& f : frames) {
    TerminalState t = known_blank();
    put(con, 3, 1, f.bytes);
    con.dirty_rows.set(2);
    EXPECT_EQ(render_frame(t, con, f.options), "\x1b[3H" + f.shown + "\x1b[H") << f.shown;
  }
}

TEST(Render, EveryAttributeMapsToSixteenColours) {
  // The low four bits are the foreground and the high four the background. Blue is 1 and red is 4,
  // the reverse of the ANSI order, so 0x01 gives 34 and 0x04 gives 31. The top bit of each half
  // selects the bright range: 0x9C is bright red on bright blue, 91;104.
  const struct { uint8_t attr; const char* sgr; } cases[] = {
      {0x07, "37;40"}, {0x70, "30;47"}, {0x01, "34;40"}, {0x04, "31;40"}, {0x03, "36;40"},
      {0x06, "33;40"}, {0x0F, "97;40"}, {0x6F, "97;43"}, {0x9C, "91;104"},
  };
  for (const auto& c : cases) {
    TerminalState t = known_blank();
    t.attr = 0x55;
    Console con;
    for (auto& row : con.grid) row.fill(Cell{' ', NORMAL_ATTR});
    con.grid[0][0] = {'a', c.attr};
    EXPECT_EQ(render_frame(t, con, {}), std::string("\x1b[") + c.sgr + "ma\x1b[H") << int(c.attr);
  }
}

// Drops the renderer's own CSI sequences; what is left is text from the cells.
std::string text_only(const std::string& out) {
  std::string s;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      // Moves on to the final byte, 0x40 to 0x7E, which the loop's own step then passes. An ESC
      // without [ stays in the text, where the check for controls catches it.
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      continue;
    }
    s += out[i];
  }
  return s;
}

TEST(Render, NoCellByteReachesTheTerminalAsAControlOrBrokenText) {
  for (const RenderOptions opt : {RenderOptions{}, RenderOptions{true, false, false}}) {
    Console con;
    for (int b = 0; b < 256; ++b) con.grid[b / 80][b % 80] = {static_cast<uint8_t>(b), NORMAL_ATTR};
    // Every lead byte with a sample of trail bytes, valid or not.
    int i = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead)
      for (int trail : {0x00, 0x1B, 0x40, 0x7F, 0x80, 0x9B, 0xFC, 0xFD}) {
        // Pairs start at even cells from 320, in row 5, up to 1718, in row 22: below the 256
        // single bytes and never split across two rows.
        const int cell = 320 + 2 * (i++ % 700);
        con.grid[cell / 80][cell % 80] = {static_cast<uint8_t>(lead), NORMAL_ATTR};
        con.grid[cell / 80][cell % 80 + 1] = {static_cast<uint8_t>(trail), NORMAL_ATTR};
      }
    // An unknown terminal forces a full repaint, so nothing is left out as already shown.
    TerminalState t;
    const std::string text = text_only(render_frame(t, con, opt));
    for (unsigned char ch : text) ASSERT_FALSE(ch < 0x20 || ch == 0x7F) << int(ch);
    ASSERT_TRUE(looks_like_utf8(text)) << "invalid UTF-8";
    // C2 80 to C2 9F encode U+0080 to U+009F, which a terminal may obey as controls although the
    // text is valid UTF-8.
    for (size_t k = 0; k + 1 < text.size(); ++k)
      ASSERT_FALSE(static_cast<uint8_t>(text[k]) == 0xC2 && static_cast<uint8_t>(text[k + 1]) < 0xA0) << "C1 control";
  }
}

TEST(Display, FramesWaitWhileTheTerminalIsBehind) {
  FakeMachine term;
  Platform p;
  p.machine = &term;
  term.terminal_write_room = 1 << 20;
  present(p);  // the first frame paints everything
  const std::string first = term.terminal_output;
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);

  term.terminal_output.clear();
  // The rest of the frame waits in unsent. It has to go out before a new frame, as the cut may
  // fall inside an escape sequence and later differences build on this frame.
  term.terminal_write_room = 10;
  at(p, 5, 1);
  put_text(p, "first change, longer than ten bytes");
  present(p);
  EXPECT_EQ(term.terminal_output.size(), 10u);
  EXPECT_FALSE(p.display.unsent.empty());

  at(p, 6, 1);
  put_text(p, "second");
  at(p, 5, 1);
  put_text(p, "FIRST");
  present(p);  // still stuck: nothing new is rendered, nothing is lost
  EXPECT_EQ(term.terminal_output.size(), 10u);

  term.terminal_write_room = 1 << 20;
  present(p);  // the rest of the old frame, then the diff from what it left on screen
  EXPECT_TRUE(p.display.unsent.empty());
  present(p);
  // FIRST replaced the start of row 5 in the grid, but the older text still arrives whole because
  // its frame was already rendered.
  const std::string all = term.terminal_output;
  EXPECT_NE(all.find("first change, longer than ten bytes"), std::string::npos);
  EXPECT_NE(all.find("FIRST"), std::string::npos);
  EXPECT_NE(all.find("second"), std::string::npos);
  EXPECT_EQ(all.find("\x1b[2J"), std::string::npos);

  term.terminal_output.clear();
  term.size = {23, 80};
  handle_resize(p);
  const std::string& request = term.terminal_output;
  const size_t text = request.find("画面を 80x24 以上に広げてください (80x23)");
  EXPECT_NE(text, std::string::npos);
  // A window narrower than the request gets it wrapped, and the screen goes back to no wrap.
  EXPECT_LT(request.find("\x1b[?7h"), text);
  // Searched from the message on, so wrap has to be switched off after the text, not before it.
  EXPECT_NE(request.find("\x1b[?7l", text), std::string::npos);
  term.terminal_output.clear();
  at(p, 1, 1);
  put_text(p, "hidden");
  present(p);
  EXPECT_EQ(term.terminal_output, "");  // too small: the request stays
  // Once the window is large enough, the screen is repainted from the grid, which took in the text
  // while nothing was sent.
  term.size = {30, 100};
  handle_resize(p);
  EXPECT_NE(term.terminal_output.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(term.terminal_output.find("hidden"), std::string::npos);
}

// Row 25 is kept in the grid and reaches the terminal only where it has that row.
TEST(Display, RowTwentyFiveOnlyWhereTheTerminalHasIt) {
  FakeMachine term;
  Platform p;
  p.machine = &term;
  term.terminal_write_room = 1 << 20;
  term.size = {24, 80};
  at(p, 24, 1);
  put_text(p, "label row");
  at(p, 25, 1);
  put_text(p, "row 25");
  present(p);
  EXPECT_NE(term.terminal_output.find("label row"), std::string::npos);
  EXPECT_EQ(term.terminal_output.find("row 25"), std::string::npos);
  // This matches a cursor move to row 25 but not ESC[?25h or ESC[?25l, which show and hide the
  // cursor.
  EXPECT_EQ(term.terminal_output.find("\x1b[25"), std::string::npos) << "nothing is placed on row 25";

  term.terminal_output.clear();
  // The grid has not changed; the row gained is what makes its text due.
  term.size = {25, 80};
  handle_resize(p);
  EXPECT_NE(term.terminal_output.find("\x1b[25Hrow 25"), std::string::npos);

  term.terminal_output.clear();
  term.size = {24, 100};
  handle_resize(p);
  EXPECT_EQ(term.terminal_output.find("row 25"), std::string::npos);
  EXPECT_EQ(term.terminal_output.find("80x24"), std::string::npos) << "24 rows are enough";
}

}  // namespace
}  // namespace chat3
