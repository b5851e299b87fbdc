// The terminal allow-list itself: what it takes, what it refuses, and that the renderer's
// own frames pass it whatever the grid holds.
#include <gtest/gtest.h>

#include <random>

#include "platform/platform.h"
#include "support/allow_list.h"

namespace chat3 {
namespace {

using test::AllowList;
using test::allow_list_feed;
using test::allow_list_finish;

// The whole verdict on one write: what feeding it says, or else what finishing says.
std::string verdict(std::string_view bytes, bool sjis = false, bool byte_by_byte = false) {
  AllowList list;
  list.sjis_output = sjis;
  std::string why;
  if (byte_by_byte) {
    for (const char c : bytes)
      if (std::string w = allow_list_feed(list, std::string_view(&c, 1)); why.empty()) why = w;
  } else {
    why = allow_list_feed(list, bytes);
  }
  std::string end = allow_list_finish(list);
  return why.empty() ? end : why;
}

struct WriteCase {
  const char* name;
  std::string bytes;
  bool sjis;
  bool allowed;
};

TEST(AllowList, TakesTheProgramsFormsAndRefusesEverythingElse) {
  const WriteCase cases[] = {
      // The renderer's own forms.
      {"plain text", "hello, world ~", false, true},
      {"CR LF BEL and CAN", "\r\n\x07\x18", false, true},
      {"cursor home and positions", "\x1b[H\x1b[25;80H\x1b[3H\x1b[;5H", false, true},
      {"relative moves and column", "\x1b[C\x1b[79C\x1b[D\x1b[12D\x1b[40G\x1b[A\x1b[B\x1b[5d", false, true},
      {"colours", "\x1b[0;37;40m\x1b[93;44m\x1b[m\x1b[0m\x1b[107m", false, true},
      {"erases", "\x1b[2J\x1b[J\x1b[K\x1b[0K\x1b[1K\x1b[2K\x1b[5X", false, true},
      {"scroll region and scrolls", "\x1b[2;21r\x1b[S\x1b[T\x1b[3S\x1b[r\x1b[2L\x1b[M", false, true},
      {"private modes", "\x1b[?25l\x1b[?25h\x1b[?1049h\x1b[?7l\x1b[?2026h\x1b[?2026l\x1b[?1002h\x1b[?1006h"
                        "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?1002;1006h", false, true},
      {"keyboard flags pushed and popped", "\x1b[>27u\x1b[<u\x1b[<1u", false, true},
      {"focus reports", "\x1b[?1004h\x1b[?1004l", false, true},
      // The title and the notices, bare and wrapped.
      {"title kept, set and put back", "\x1b[22;0t\x1b]2;chat3 \xe2\x80\x94 12 members\x1b\\\x1b[23;0t", false, true},
      {"OSC 777 notice", "\x1b]777;notify;chat3;Taro: hi; there \xe6\xbc\xa2\x1b\\", false, true},
      {"OSC 99 notice", "\x1b]99;i=1:d=0;chat3\x1b\\\x1b]99;i=1:d=1:p=body;Taro: hi\x1b\\", false, true},
      {"OSC 9 notice", "\x1b]9;chat3: Taro: hi\x1b\\", false, true},
      {"a notice through tmux", "\x1bPtmux;\x1b\x1b]9;chat3: hi\x1b\x1b\\\x1b\\", false, true},
      {"a notice through GNU screen", "\x1bP\x1b]777;notify;chat3;hi\x07\x1b\\", false, true},
      // ... and the same forms carrying what a member would like to smuggle.
      {"a notice ended by BEL", "\x1b]9;chat3: hi\x07", false, false},
      {"a notice with an ESC inside", "\x1b]9;chat3: \x1b[6n\x1b\\", false, false},
      {"a notice with C1 ST as UTF-8", "\x1b]9;chat3: a\xc2\x9c\x1b]52;c;?\x1b\\", false, false},
      {"a notice with an 8-bit ST", "\x1b]9;chat3: a\x9c\x1b\\", false, false},
      {"a notice with a bidi override", "\x1b]9;chat3: \xe2\x80\xaeevil\x1b\\", false, false},
      {"a notice with an isolate", "\x1b]9;chat3: \xe2\x81\xa6x\x1b\\", false, false},
      {"a notice with a LF", "\x1b]9;chat3: a\nb\x1b\\", false, false},
      {"a 777 notice without its body", "\x1b]777;notify;x\x1b\\", false, false},
      {"an OSC of another number", "\x1b]8;;http://x\x1b\\", false, false},
      {"a title through tmux", "\x1bPtmux;\x1b\x1b]2;x\x1b\x1b\\\x1b\\", false, false},
      {"tmux with an ESC not doubled", "\x1bPtmux;\x1b]9;x\x1b\\", false, false},
      {"tmux passing a query", "\x1bPtmux;\x1b\x1b[6n\x1b\\", false, false},
      {"an empty passthrough", "\x1bPtmux;\x1b\\", false, false},
      {"other window operations", "\x1b[22;1t\x1b[22t\x1b[24t", false, false},
      {"UTF-8 text and the stand-ins", "漢字 ─ ● \uFFFD 〓 \uFFE8 ｱ \u00A7", false, true},
      {"Shift-JIS text and half-width katakana", "\x8A\xBF\x8E\x9A \xB1\xDF \x81\xAC", true, true},
      // Queries and reports a hostile service would like answered.
      {"device attributes", "\x1b[c", false, false},
      {"secondary device attributes", "\x1b[>c", false, false},
      {"cursor position report", "\x1b[6n", false, false},
      {"status report", "\x1b[5n", false, false},
      {"keyboard flags query", "\x1b[?u", false, false},
      {"DECRQSS", "\x1bP$qm\x1b\\", false, false},
      {"mode query", "\x1b[?2026$p", false, false},
      {"window report", "\x1b[18t", false, false},
      {"window title report", "\x1b[21t", false, false},
      {"OSC 52 clipboard read", "\x1b]52;c;?\x07", false, false},
      {"OSC title", "\x1b]0;owned\x07", false, false},
      {"ENQ", "\x05", false, false},
      // Other strings and escapes.
      {"DCS", "\x1bPq#0\x1b\\", false, false},
      {"APC", "\x1b_G\x1b\\", false, false},
      {"PM", "\x1b^x\x1b\\", false, false},
      {"SOS", "\x1bXx\x1b\\", false, false},
      {"full reset", "\x1b" "c", false, false},
      {"save cursor", "\x1b" "7", false, false},
      {"charset switch", "\x1b(0", false, false},
      {"8-bit CSI in UTF-8", "\x9b" "6n", false, false},
      {"C1 as UTF-8", "\xc2\x9b" "6n", false, false},
      {"8-bit OSC in Shift-JIS", "\x9d" "0;x\x07", true, false},
      // Controls and malformed text.
      {"TAB", "a\tb", false, false},
      {"BS", "\x08", false, false},
      {"DEL", "\x7f", false, false},
      {"NUL", std::string("\0", 1), false, false},
      {"SI", "\x0f", false, false},
      {"an ESC at the end", "abc\x1b", false, false},
      {"a sequence cut off", "\x1b[2;", false, false},
      {"a lead byte at the end", "\x8A", true, false},
      {"UTF-8 cut off", "\xe6\xbc", false, false},
      {"a lone continuation byte", "\x80", false, false},
      {"an overlong", "\xe0\x80\xaf", false, false},
      {"a surrogate", "\xed\xa0\x80", false, false},
      {"private use", "\xee\x80\x80", false, false},
      {"outside the basic plane", "\xf0\x9f\x98\x80", false, false},
      {"noncharacter", "\xef\xbf\xbe", false, false},
      {"Shift-JIS 0x80 0xA0 0xFD", "\x80\xa0\xfd", true, false},
      {"a lead byte before a control", "\x8a\x1b[H", true, false},
      // The program's forms, but outside what it ever sends.
      {"row beyond the screen", "\x1b[26;1H", false, false},
      {"column beyond the screen", "\x1b[1;81H", false, false},
      {"colour it never uses", "\x1b[1m", false, false},
      {"256 colours", "\x1b[38;5;1m", false, false},
      {"sub-parameters", "\x1b[4:3m", false, false},
      {"a mode it never sets", "\x1b[?1005h", false, false},
      {"an empty private mode", "\x1b[?h", false, false},
      {"an upside-down region", "\x1b[9;3r", false, false},
      {"a region with one bound", "\x1b[3r", false, false},
      {"an intermediate byte", "\x1b[ q", false, false},
      {"an overlong parameter", "\x1b[0000001H", false, false},
      {"an ESC inside a sequence", "\x1b[1\x1b[H", false, false},
      {"a sequence that never ends", "\x1b[" + std::string(60, '1'), false, false},
  };
  for (const auto& c : cases) {
    for (const bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (split ? ", byte by byte" : ""));
      const std::string why = verdict(c.bytes, c.sjis, split);
      EXPECT_EQ(why.empty(), c.allowed) << why;
    }
  }
}

TEST(AllowList, TheSameBytesAreTextInOneEncodingAndRefusedInTheOther) {
  EXPECT_NE(verdict("\xb1\xdf", false), "");  // half-width katakana: broken UTF-8
  EXPECT_EQ(verdict("\xb1\xdf", true), "");
  EXPECT_EQ(verdict("─", false), "");
  EXPECT_NE(verdict("─", true), "");  // E2 94 80: a pair, then 0x80, no Shift-JIS byte
}

TEST(AllowList, SaysWhereTheFirstRefusedFormStartsAndGoesOn) {
  AllowList list;
  EXPECT_EQ(allow_list_feed(list, "\x1b[H" "ab\x1b["), "");
  const std::string why = allow_list_feed(list, "6nxy\x1b]0;t\x07");
  EXPECT_EQ(why.rfind("offset 5:", 0), 0u) << why;
  EXPECT_NE(why.find("1B 5B 36 6E"), std::string::npos) << why;
  // The refused form is passed over: what follows is read from its own start.
  EXPECT_EQ(allow_list_feed(list, "\x1b[2J"), "");
  EXPECT_EQ(allow_list_finish(list), "");
}

// Frames of the renderer over random grids, in every output mode, from a repaint and from a
// known screen with scrolls: every byte is one of the allowed forms.
TEST(AllowList, TheRenderersFramesPassWhateverTheGridHolds) {
  std::mt19937 rng(7);
  for (int mode = 0; mode < 8; ++mode) {
    const RenderOptions opt{(mode & 1) != 0, (mode & 2) != 0, (mode & 4) != 0, mode % 3 == 0 ? 24 : 25};
    SCOPED_TRACE(mode);
    AllowList list;
    list.sjis_output = opt.sjis_output;
    TerminalState term;
    Console con;
    for (int frame = 0; frame < 40; ++frame) {
      const int changes = static_cast<int>(rng() % 200);
      for (int k = 0; k < changes; ++k) {
        Cell& cell = con.grid[rng() % SCREEN_ROWS][rng() % SCREEN_COLS];
        cell.ch = static_cast<uint8_t>(rng() % 256);
        cell.attr = static_cast<uint8_t>(rng() % 256);
      }
      if (frame % 5 == 3) {  // a scrolled band, as the console reports it
        std::rotate(con.grid.begin() + 2, con.grid.begin() + 3, con.grid.begin() + 20);
        con.scrolls[0] = {3, 18, 1};
        con.scroll_count = 1;
      }
      con.hw_visible = rng() % 4 != 0;
      con.hw_row = 1 + static_cast<int>(rng() % SCREEN_ROWS);
      con.hw_col = 1 + static_cast<int>(rng() % SCREEN_COLS);
      if (frame % 13 == 0) term.valid = false;
      const std::string out = render_frame(term, con, opt);
      con.scroll_count = 0;
      ASSERT_EQ(allow_list_feed(list, out), "") << "frame " << frame;
      ASSERT_EQ(allow_list_finish(list), "") << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace chat3
