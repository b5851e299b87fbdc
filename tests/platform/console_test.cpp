#include <gtest/gtest.h>

#include <random>

#include "platform/platform.h"
#include "support/machine_helpers.h"

namespace chat3 {
namespace {

// Shift-JIS literals used below.
const std::string KAN = "\x8A\xBF";   // 漢
const std::string JI = "\x8E\x9A";    // 字
const std::string TITLE_TOO_LONG = "\x83\x5E\x83\x43\x83\x67\x83\x8B\x95\xB6\x8E\x9A\x97\xF1\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81\x42";

struct ConsoleTest : ::testing::Test {
  Platform p;
  std::string trimmed(int row) const { return row_text(p, row); }
};

TEST_F(ConsoleTest, PutTextOfNothingOrOfMoreThan80BytesShowsNothing) {
  at(p, 3, 5);
  put_text(p, "before");
  const Grid before = p.console.grid;
  const auto cur = cursor(p);
  for (const std::string& text : {std::string(), std::string(81, 'x'), std::string(200, 'y')}) {
    put_text(p, text);
    EXPECT_EQ(p.console.grid, before) << text.size() << " bytes";
    EXPECT_EQ(cursor(p), cur);
  }
  at(p, 4, 1);
  put_text(p, std::string(80, 'z'));
  EXPECT_EQ(row_bytes(p, 4), std::string(80, 'z'));
}

TEST_F(ConsoleTest, TextAdvancesTheCursorAndNeverWraps) {
  set_colour(p, GREEN);
  at(p, 2, 76);
  put_text(p, "abc" + KAN + "de");  // the kanji would need columns 79-80, "de" falls off
  EXPECT_EQ(trimmed(2), std::string(75, ' ') + "abc漢");
  EXPECT_EQ(cursor(p).second, 83);
  EXPECT_EQ(trimmed(3), "");
  EXPECT_EQ(cell_at(p, 2, 76).attr, 0x02);
  EXPECT_EQ(cell_at(p, 2, 80).attr, 0x02);  // trail byte in the same colour

  at(p, 5, 80);
  put_char(p, 0x8A << 8 | 0xBF);  // a double-byte character that does not fit is not shown
  EXPECT_EQ(cell_at(p, 5, 80).ch, ' ');
  EXPECT_EQ(cursor(p).second, 82);
}

TEST_F(ConsoleTest, SingleByteOverHalfAPairLeavesABlankOtherHalf) {
  at(p, 1, 1);
  put_text(p, KAN + JI + KAN);   // columns 1-6
  EXPECT_EQ(trimmed(1), "漢字漢");

  at(p, 1, 4);                   // the trail of 字
  put_char(p, 'x');
  EXPECT_EQ(trimmed(1), "漢 x漢");
  EXPECT_EQ(cell_at(p, 1, 3).ch, ' ');

  at(p, 1, 5);                   // the lead of the last 漢
  put_char(p, 'y');
  EXPECT_EQ(trimmed(1), "漢 xy");
  EXPECT_EQ(cell_at(p, 1, 6).ch, ' ');

  // A pair written one cell to the right of another: both old halves go.
  at(p, 3, 1);
  put_text(p, KAN + JI);
  at(p, 3, 2);
  put_text(p, KAN);
  EXPECT_EQ(trimmed(3), " 漢");

  // A lead byte without its trail never pairs with the next cell.
  at(p, 6, 1);
  put_text(p, "AB");
  at(p, 6, 1);
  put_char(p, 0x8A);
  EXPECT_EQ(trimmed(6), "\uFFFDB");
}

TEST_F(ConsoleTest, NumbersAndWideDigits) {
  EXPECT_EQ(number_text(p, -120), "-120");
  EXPECT_EQ(number_text(p, 0), "0");
  wide_digits(p, true);
  EXPECT_EQ(number_text(p, -120), "\x81\x7C\x82\x50\x82\x51\x82\x4F");  // －１２０
  at(p, 1, 1);
  put_number(p, 7);
  put_wide_spaces(p, 1);
  put_spaces(p, 2);
  put_text(p, "|");
  EXPECT_EQ(trimmed(1), "７　  |");
  EXPECT_EQ(cursor(p).second, 8);
}

TEST_F(ConsoleTest, Colours) {
  const struct { void (*set)(Platform&, uint8_t); uint8_t colour; uint8_t attr; } cases[] = {
      {set_colour, RED, 0x04},     {set_reverse, BLUE, 0x10},  {set_reverse, RED, 0x40},
      {set_reverse, MAGENTA, 0x50}, {set_reverse, WHITE, 0x70}, {set_colour, YELLOW, 0x06},
  };
  for (const auto& c : cases) {
    c.set(p, c.colour);
    EXPECT_EQ(current_attribute(p), c.attr);
  }
  set_colour(p, CYAN);
  set_background(p, BLUE);
  EXPECT_EQ(current_attribute(p), 0x13);
  swap_current_colour(p);
  EXPECT_EQ(current_attribute(p), 0x31);
  at(p, 1, 1);
  put_text_in(p, 0x6F, "hi");
  EXPECT_EQ(cell_at(p, 1, 1).attr, 0x6F);
  EXPECT_EQ(current_attribute(p), NORMAL_ATTR);
}

TEST_F(ConsoleTest, ErasingUsesTheNormalColourAndKeepsTheCursor) {
  set_reverse(p, CYAN);
  for (int r = 1; r <= 25; ++r) {
    at(p, r, 1);
    put_text(p, std::string(80, '#'));
  }
  at(p, 2, 11);
  erase_columns(p, 5);
  EXPECT_EQ(cursor(p), std::make_pair(2, 11));
  erase_box(p, 10, 20, 2, 3);
  at(p, 3, 78);
  erase_to_end_of_row(p);
  EXPECT_EQ(row_bytes(p, 2), std::string(10, '#') + "     " + std::string(65, '#'));
  EXPECT_EQ(row_bytes(p, 3), std::string(77, '#') + "   ");
  EXPECT_EQ(row_bytes(p, 11).substr(18, 5), "#   #");
  EXPECT_EQ(row_bytes(p, 12).substr(18, 5), "#####");
  EXPECT_EQ(cell_at(p, 2, 11).attr, NORMAL_ATTR);
  EXPECT_EQ(cell_at(p, 2, 16).attr, 0x30);

  erase_rows(p, 20, 2);
  EXPECT_EQ(row_bytes(p, 21), std::string(80, ' '));
  EXPECT_EQ(row_bytes(p, 22), std::string(80, '#'));
  clear_screen(p);
  EXPECT_EQ(cursor(p), std::make_pair(1, 1));
  EXPECT_EQ(row_bytes(p, 24), std::string(80, ' '));
  EXPECT_EQ(row_bytes(p, 25), std::string(80, '#'));  // row 25 is erased apart
  erase_last_row(p);
  EXPECT_EQ(row_bytes(p, 25), std::string(80, ' '));
  EXPECT_EQ(cell_at(p, 25, 1).attr, NORMAL_ATTR);
}

TEST_F(ConsoleTest, ScrollingABandMovesOnlyItsRowsAndLeavesAHint) {
  for (int r = 1; r <= 25; ++r) {
    at(p, r, 1);
    put_text(p, "row" + std::to_string(r));
  }
  p.console.scroll_count = 0;
  scroll_up(p, 3, 4);  // rows 3-6
  EXPECT_EQ(trimmed(2), "row2");
  EXPECT_EQ(trimmed(3), "row4");
  EXPECT_EQ(trimmed(5), "row6");
  EXPECT_EQ(trimmed(6), "");
  EXPECT_EQ(trimmed(7), "row7");
  scroll_down(p, 10, 3);  // rows 10-12
  EXPECT_EQ(trimmed(10), "");
  EXPECT_EQ(trimmed(11), "row10");
  EXPECT_EQ(trimmed(12), "row11");
  EXPECT_EQ(trimmed(13), "row13");
  ASSERT_EQ(p.console.scroll_count, 2);
  EXPECT_EQ(p.console.scrolls[0].top, 3);
  EXPECT_EQ(p.console.scrolls[0].height, 4);
  EXPECT_EQ(p.console.scrolls[0].dir, 1);
  EXPECT_EQ(p.console.scrolls[1].dir, -1);
  for (int i = 0; i < 20; ++i) scroll_up(p, 1, 21);
  EXPECT_GT(p.console.scroll_count, 8);  // too many to replay: the display diffs plainly
  EXPECT_LE(p.console.scroll_count, 9);
}

TEST_F(ConsoleTest, SaveAndRestoreRow) {
  set_colour(p, MAGENTA);
  at(p, 7, 3);
  put_text(p, "ab" + KAN);
  const RowCells saved = save_row(p, 7);
  static_assert(sizeof(saved) == 160);
  EXPECT_EQ(saved[4], 'a');
  EXPECT_EQ(saved[5], MAGENTA);
  EXPECT_EQ(saved[8], 0x8A);
  erase_rows(p, 7, 1);
  restore_row(p, 12, saved);
  EXPECT_EQ(trimmed(12), "  ab漢");
  EXPECT_EQ(cell_at(p, 12, 6).attr, MAGENTA);
  EXPECT_EQ(save_row(p, 12), saved);
}

TEST_F(ConsoleTest, FramedWindowAndTitle) {
  set_colour(p, CYAN);
  open_window(p, 5, 19, 2, 6);  // frame on rows 4-7, columns 18-25
  EXPECT_EQ(trimmed(4), std::string(17, ' ') + "┌──────┐");
  EXPECT_EQ(trimmed(5), std::string(17, ' ') + "│      │");
  EXPECT_EQ(trimmed(7), std::string(17, ' ') + "└──────┘");
  EXPECT_EQ(cell_at(p, 4, 18).ch, FRAME_TOP_LEFT);
  EXPECT_EQ(cell_at(p, 4, 18).attr, 0x03);

  at(p, 20, 1);
  EXPECT_FALSE(window_title(p, "1234567"));
  EXPECT_TRUE(error_pending(p));
  EXPECT_EQ(pending_error(p), TITLE_TOO_LONG);
  EXPECT_EQ(trimmed(4), std::string(17, ' ') + "┌──────┐");
  clear_error(p);

  EXPECT_TRUE(window_title(p, KAN + JI));
  EXPECT_EQ(trimmed(4), std::string(17, ' ') + "┌─漢字─┐");
  EXPECT_EQ(cursor(p), std::make_pair(20, 1));

  window_colour(p, 0x70);
  EXPECT_EQ(cell_at(p, 6, 24).attr, 0x70);
  EXPECT_EQ(cell_at(p, 6, 25).attr, 0x03);  // the frame keeps its colour
  at(p, 5, 19);
  put_text(p, "text");
  clear_window(p);
  EXPECT_EQ(trimmed(5), std::string(17, ' ') + "│      │");
  EXPECT_EQ(cell_at(p, 5, 19).attr, 0x70);
}

TEST_F(ConsoleTest, HardwareCursor) {
  at(p, 4, 9);
  EXPECT_EQ(p.console.hw_row, 1);  // the blinking cursor follows only when asked
  sync_hardware_cursor(p);
  EXPECT_EQ(p.console.hw_row, 4);
  EXPECT_EQ(p.console.hw_col, 9);
  hide_cursor(p);
  EXPECT_FALSE(p.console.hw_visible);
  hide_cursor(p);  // nested: the inner show gives back the hidden state
  show_cursor(p);
  EXPECT_FALSE(p.console.hw_visible);
  p.console.hidden_was_visible = true;
  show_cursor(p);
  EXPECT_TRUE(p.console.hw_visible);

  at(p, 10, 10);
  save_cursor(p);
  new_line(p);
  cursor_right(p);
  EXPECT_EQ(cursor(p), std::make_pair(11, 2));
  restore_cursor(p);
  EXPECT_EQ(cursor(p), std::make_pair(10, 10));
  at(p, 25, 80);
  cursor_down(p);
  cursor_right(p);
  EXPECT_EQ(cursor(p), std::make_pair(25, 80));
}

// The plain reading of text output: each character re-reads the whole row's pairing before it
// replaces its cells, and a character cut in two by either edge loses its other half.
void write_by_definition(Grid& g, int row, int& col, KeyCode code, uint8_t attr) {
  const int size = code_size(code);
  const int at_col = col;
  col += size;
  if (row < 1 || row > SCREEN_ROWS || at_col < 1 || at_col + size - 1 > SCREEN_COLS) return;
  ScreenRow& r = g[row - 1];
  RowKinds kinds;
  cell_kinds(r, kinds);
  const int first = at_col, last = at_col + size - 1;
  if (first > 1 && kinds[first - 1] == CELL_TRAIL) r[first - 2].ch = ' ';
  if (last < SCREEN_COLS && kinds[last - 1] == CELL_LEAD) r[last].ch = ' ';
  uint8_t b = static_cast<uint8_t>(size == 2 ? code >> 8 : code);
  if (size == 1 && is_lead_byte(b)) b = 0x80;
  r[first - 1] = {b, attr};
  if (size == 2) r[first] = {static_cast<uint8_t>(code & 0xFF), attr};
}

// Rows of arbitrary bytes (many of them lead and trail bytes, so that pairs overlap and lead
// bytes stand alone), then text, characters and blanks written over them at random columns.
TEST_F(ConsoleTest, WritingTextCutsPairsExactlyAsWritingEachCharacterAlone) {
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto any_byte = [&]() -> uint8_t {
    switch (pick(0, 3)) {
      case 0: return static_cast<uint8_t>(pick(0x81, 0x9F));  // lead (and trail) bytes
      case 1: return static_cast<uint8_t>(pick(0xE0, 0xFC));
      case 2: return static_cast<uint8_t>(pick(0x40, 0x7E));  // trail bytes only
      default: return static_cast<uint8_t>(pick(0, 255));
    }
  };
  for (int trial = 0; trial < 3000; ++trial) {
    const int row = pick(1, SCREEN_ROWS);
    RowCells cells;
    for (int c = 0; c < SCREEN_COLS; ++c) cells[2 * c] = any_byte(), cells[2 * c + 1] = static_cast<uint8_t>(pick(0, 255));
    restore_row(p, row, cells);
    Grid want = p.console.grid;
    int col = pick(1, SCREEN_COLS);
    at(p, row, col);
    set_attribute(p, static_cast<uint8_t>(pick(0, 255)));
    const uint8_t attr = current_attribute(p);
    std::string text;
    switch (pick(0, 2)) {
      case 0: {
        for (int n = pick(1, 40); n > 0; --n) text += static_cast<char>(any_byte());
        put_text(p, text);
        for (size_t i = 0; i < text.size();) {
          const auto b = static_cast<uint8_t>(text[i]);
          const bool pair = is_lead_byte(b) && i + 1 < text.size() && is_trail_byte(static_cast<uint8_t>(text[i + 1]));
          write_by_definition(want, row, col, pair ? static_cast<KeyCode>(b << 8 | static_cast<uint8_t>(text[i + 1])) : b,
                              attr);
          i += pair ? 2 : 1;
        }
        break;
      }
      case 1: {
        const KeyCode code = pick(0, 1) ? static_cast<KeyCode>(any_byte() << 8 | any_byte()) : any_byte();
        text = "char " + std::to_string(code);
        put_char(p, code);
        write_by_definition(want, row, col, code, attr);
        break;
      }
      default: {
        const int n = pick(1, 45);
        text = std::to_string(n) + " wide spaces";
        put_wide_spaces(p, n);
        for (int i = 0; i < n; ++i) write_by_definition(want, row, col, 0x8140, attr);
      }
    }
    ASSERT_EQ(p.console.grid[row - 1], want[row - 1]) << "trial " << trial << ": " << text.size() << " bytes";
    ASSERT_EQ(cursor(p).second, col) << "trial " << trial;
  }
}

// Text written in one piece over double-byte characters at the edges of its span, from
// column 1 after an erase, after a whole character and after half of one: the row must read
// as if each character had been written alone.
TEST_F(ConsoleTest, TextOverPairsAtTheEdgesOfItsSpanAsEachCharacterAlone) {
  const std::string KA = "\x82\xA9";  // か: its lead byte is a trail byte too
  const std::string A = "\x88\x9F";   // 亜: and its trail byte a lead byte
  const struct {
    const char* what;
    std::string row;  // bytes from column 1, blanks after
    int col;
    std::string text;
  } cases[] = {
      {"from column 1, ends on a lead", KAN + JI + KAN, 1, "abc"},
      {"from column 1, ends on a trail", KAN + JI + KAN, 1, "abcd"},
      {"from column 1, a pair ends on a lead", "a" + KAN + JI, 1, KAN + "x"},
      {"from column 1 after an erase", "", 1, "hello " + KAN + JI},
      {"after a whole character, ends on a lead", KAN + JI + KAN + JI, 3, "xyz"},
      {"after a whole character, a pair over two halves", KAN + "a" + JI + KAN, 3, "b" + KAN},
      {"on a trail, ends on a trail", KAN + JI + KAN, 2, "pq"},
      {"on a trail, ends on a lead", KAN + JI + KAN, 4, "p"},
      {"lead bytes that are trail bytes", KA + KA + KA + KA, 2, KA + KA},
      {"trail bytes that are lead bytes", A + A + A, 3, A + "w"},
      {"after a lone lead byte", "\x8A" " " + KAN, 2, "A" + KAN},
      {"after a lone lead byte, which the text joins", "\x8A" " cq" + KAN, 2, A + "z"},
      {"a lone lead byte in the text", KAN + JI + KAN, 1, "a\x8A"},
      {"a lone lead byte at its end", JI + JI, 1, "\x8A"},
      {"up to column 80, over a pair", std::string(78, 'x') + KAN, 77, "abcd"},
      {"a pair at column 80 falls off", std::string(77, 'x') + KAN + "y", 78, "a" + JI + "zz"},
      {"a pair at column 80 over the lead", std::string(79, 'x') + "\x8A", 79, "a" + JI},
      {"past column 80", std::string(80, 'x'), 80, "ab" + KAN},
  };
  constexpr int ROW = 6;
  for (const auto& c : cases) {
    for (const bool erased : {false, true}) {
      at(p, ROW, 1);
      erase_to_end_of_row(p);
      RowCells cells = save_row(p, ROW);
      for (size_t i = 0; i < c.row.size() && i < SCREEN_COLS; ++i) cells[2 * i] = static_cast<uint8_t>(c.row[i]);
      for (int i = 0; i < SCREEN_COLS; ++i) cells[2 * i + 1] = static_cast<uint8_t>(0x10 + i);
      restore_row(p, ROW, cells);
      if (erased && c.col != 1) continue;
      if (erased) erase_to_end_of_row(p);
      const ScreenRow before = p.console.grid[ROW - 1];
      Grid want = p.console.grid;
      set_attribute(p, 0x1E);
      int col = c.col;
      for (size_t i = 0; i < c.text.size();) {
        const auto b = static_cast<uint8_t>(c.text[i]);
        const bool pair = is_lead_byte(b) && i + 1 < c.text.size() && is_trail_byte(static_cast<uint8_t>(c.text[i + 1]));
        write_by_definition(want, ROW, col, pair ? static_cast<KeyCode>(b << 8 | static_cast<uint8_t>(c.text[i + 1])) : b,
                            0x1E);
        i += pair ? 2 : 1;
      }
      frame_sent(p.console);
      at(p, ROW, c.col);
      put_text(p, c.text);
      const std::string how = std::string(c.what) + (erased ? ", erased first" : "");
      EXPECT_EQ(p.console.grid[ROW - 1], want[ROW - 1]) << how;
      EXPECT_EQ(cursor(p).second, col) << how;
      EXPECT_EQ(p.console.dirty_rows.test(ROW - 1), want[ROW - 1] != before) << how;
    }
  }
}

// What the display is told: which rows changed since the last frame, and whether anything did.
TEST_F(ConsoleTest, OnlyWhatReallyChangedIsMarkedForTheDisplay) {
  at(p, 4, 1);
  put_text(p, "abc" + KAN);
  sync_hardware_cursor(p);
  frame_sent(p.console);
  const auto bit = [](int row) { return 1u << (row - 1); };
  const struct {
    const char* what;
    void (*change)(Platform&);
    uint32_t rows;
    bool changed;
  } cases[] = {
      {"the same text again", [](Platform& p) { at(p, 4, 1); put_text(p, "abc" + KAN); }, 0, false},
      {"blanks over blanks", [](Platform& p) { at(p, 9, 1); erase_to_end_of_row(p); put_spaces(p, 5); }, 0, false},
      {"the cursor synced where it is", [](Platform& p) { sync_hardware_cursor(p); }, 0, false},
      {"showing a shown cursor", [](Platform& p) { show_cursor(p); }, 0, false},
      {"a row restored as it is", [](Platform& p) { restore_row(p, 4, save_row(p, 4)); }, 0, false},
      {"one changed cell", [](Platform& p) { at(p, 4, 2); put_char(p, 'X'); }, bit(4), true},
      {"a colour change only", [](Platform& p) { at(p, 4, 1); put_text_in(p, 0x1E, "a"); }, bit(4), true},
      {"a blank over half a pair", [](Platform& p) { at(p, 4, 5); put_char(p, ' '); }, bit(4), true},
      {"an erased box", [](Platform& p) { erase_box(p, 3, 1, 3, 10); }, bit(4), true},
      {"a restored row", [](Platform& p) { restore_row(p, 7, save_row(p, 4)); }, bit(7), true},
      {"a scrolled band", [](Platform& p) { scroll_up(p, 3, 3); }, bit(3) | bit(4) | bit(5), true},
      {"the cursor moved", [](Platform& p) { at(p, 2, 2); sync_hardware_cursor(p); }, 0, true},
      {"the cursor hidden", [](Platform& p) { hide_cursor(p); }, 0, true},
      {"text that falls off the row", [](Platform& p) { at(p, 4, 80); put_text(p, KAN + "more"); }, 0, false},
      {"the last column, the rest off the row", [](Platform& p) { at(p, 4, 80); put_text(p, "Z" + KAN); }, bit(4), true},
  };
  for (const auto& c : cases) {
    Platform copy = p;
    c.change(copy);
    EXPECT_EQ(copy.console.dirty_rows, c.rows) << c.what;
    EXPECT_EQ(copy.console.changed, c.changed) << c.what;
  }
}

TEST_F(ConsoleTest, RowUtf8ShowsTheControlGlyphs) {
  at(p, 1, 1);
  put_text(p, "\x1a\x1a\x06\xb1\xdd");
  EXPECT_EQ(trimmed(1), "→→─ｱﾝ");
}

}  // namespace
}  // namespace chat3
