// The renderer's bytes replayed into libvterm, a terminal emulator written elsewhere: after
// every frame each cell of the emulated 80 x 25 (or 80 x 24) screen must show the grid's character
// and colours.
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/charset.h"
#include "platform/platform.h"
#include "support/fake_machine.h"

namespace chat3 {
namespace {

constexpr uint8_t ANSI_OF_IBM[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Emulator {
  int rows = SCREEN_ROWS;
  VTerm* vt = vterm_new(SCREEN_ROWS, SCREEN_COLS);
  VTermScreen* screen = nullptr;
  Emulator() {
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
  void set_rows(int n) {
    rows = n;
    vterm_set_size(vt, n, SCREEN_COLS);
  }
  void feed(const std::string& bytes) {
    vterm_input_write(vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen);
  }
  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
    return c;
  }
  std::pair<int, int> cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return {pos.row + 1, pos.col + 1};
  }
};

// What a cell must look like, read from the grid independently of the renderer.
char32_t expected_char(const ScreenRow& row, const RowKinds& kinds, int c) {
  if (kinds[c] == CELL_BROKEN) return ' ';
  if (kinds[c] == CELL_LEAD) {
    const char32_t u = sjis_to_unicode(static_cast<uint16_t>(row[c].ch << 8 | row[c + 1].ch));
    return (u == 0 || (u >= 0xE000 && u <= 0xF8FF)) ? U'\u3013' : u;
  }
  if (row[c].ch == 0) return ' ';
  const char32_t u = sjis_to_unicode(row[c].ch);
  return u ? u : U'\uFFFD';
}

bool colour_is(const VTermColor& col, int index) {
  return VTERM_COLOR_IS_INDEXED(&col) && col.indexed.idx == index;
}

// Empty when the emulator shows the grid; otherwise the first few differences.
std::string compare(const Emulator& em, const Console& con) {
  std::string diffs;
  int count = 0;
  for (int r = 0; r < em.rows && count < 5; ++r) {
    const ScreenRow& row = con.grid[r];
    RowKinds kinds;
    cell_kinds(row, kinds);
    for (int c = 0; c < SCREEN_COLS && count < 5; ++c) {
      const VTermScreenCell cell = em.cell(r, c);
      uint8_t attr = row[c].attr;
      char32_t want = 0;
      if (kinds[c] == CELL_TRAIL) {
        attr = row[c - 1].attr;  // a pair is drawn in its lead cell's colour
        if (em.cell(r, c - 1).width == 2) continue;  // the right half of a wide glyph
        want = ' ';                                  // the blank after a narrow one
      } else {
        want = expected_char(row, kinds, c);
      }
      const char32_t got = cell.chars[0] ? cell.chars[0] : U' ';
      const int fg = ANSI_OF_IBM[attr & 7] + ((attr & 0x08) ? 8 : 0);
      const int bg = ANSI_OF_IBM[(attr >> 4) & 7] + ((attr & 0x80) ? 8 : 0);
      if (got != want || !colour_is(cell.fg, fg) || !colour_is(cell.bg, bg)) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "row %d col %d: U+%04X fg %d bg %d, want U+%04X fg %d bg %d\n", r + 1, c + 1,
                      unsigned(got), VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -1,
                      VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : -1, unsigned(want), fg, bg);
        diffs += buf;
        ++count;
      }
    }
  }
  if (con.hw_visible && em.cursor() != std::make_pair(std::min(con.hw_row, em.rows), con.hw_col))
    diffs += "cursor misplaced\n";
  return diffs;
}

struct RoundTrip : ::testing::Test {
  Platform p;
  Emulator em;
  TerminalState term;
  RenderOptions options;
  size_t bytes_sent = 0;

  // Sends one frame and checks the whole screen.
  void frame(const char* what) {
    const std::string out = render_frame(term, p.console, options);
    bytes_sent += out.size();
    p.console.scroll_count = 0;
    p.console.changed = false;
    em.feed(out);
    const std::string diffs = compare(em, p.console);
    ASSERT_TRUE(diffs.empty()) << what << ":\n" << diffs;
  }
  void text(int row, int col, std::string_view s, uint8_t attr = NORMAL_ATTR) {
    at(p, row, col);
    set_attribute(p, attr);
    put_text(p, s);
    set_normal(p);
  }
};

TEST_F(RoundTrip, TableOfFrames) {
  frame("blank screen");

  set_reverse(p, CYAN);
  open_window(p, 5, 19, 4, 42);
  window_title(p, "\x83\x5E\x83\x43\x83\x67\x83\x8B");  // タイトル
  set_normal(p);
  text(6, 20, "\x81\x40\x82\xA8\x82\xB5\x82\xE1\x82\xD7\x82\xE8\x82\xB5\x82\xDC\x82\xB5\x82\xE5", 0x30);
  text(7, 21, "plain text", GREEN);
  frame("a framed window with a title");

  for (int r = 1; r <= 21; ++r) text(r, 1, "line " + std::to_string(r) + std::string(r * 3, '.'));
  frame("filled rows");
  for (int i = 0; i < 3; ++i) {
    scroll_up(p, 1, 21);
    text(21, 1, "new line " + std::to_string(i), YELLOW);
    frame("band scrolled up");
  }
  scroll_down(p, 8, 6);
  frame("band scrolled down");
  scroll_up(p, 3, 2);
  scroll_down(p, 15, 7);
  scroll_up(p, 15, 7);
  frame("several bands in one frame");

  text(10, 1, "\x8A\xBF\x8E\x9A ABC \x82\xA0");                             // 漢字 ABC あ
  text(11, 1, "\x81\x9C\x81\x9B\x84\x9F\x84\xA0\x83\xBF\x84\x44 x");    // ●○─│αД x
  text(12, 1, "\x01\x06\x06\x02\x05\x1a\x1b\x18\x19\x03\x06\x04 \xb1\xb2\xb3", 0x1F);
  text(13, 79, "\x81\x9C");                                                // ambiguous pair at the edge
  text(14, 79, "\x8A\xBF");                                                // wide pair at the edge
  frame("wide and ambiguous glyphs");

  text(10, 2, "x");   // over the trail of 漢
  text(10, 3, "y");   // over the lead of 字
  text(11, 3, "\x8A\xBF");  // a pair shifted by one over ○
  frame("broken pairs");

  for (int a = 0; a < 256; ++a) {
    p.console.grid[15 + a / 80][a % 80] = {static_cast<uint8_t>('A' + a % 26), static_cast<uint8_t>(a)};
    p.console.changed = true;
  }
  frame("every attribute");

  for (int b = 0; b < 80; ++b) p.console.grid[20][b] = {static_cast<uint8_t>(b < 32 ? b : 0x7F + b - 32), NORMAL_ATTR};
  p.console.grid[21][0] = {0x1b, NORMAL_ATTR};
  p.console.grid[21][1] = {'[', NORMAL_ATTR};
  p.console.grid[21][2] = {'2', NORMAL_ATTR};
  p.console.grid[21][3] = {'J', NORMAL_ATTR};
  p.console.grid[21][79] = {0x8A, NORMAL_ATTR};
  p.console.changed = true;
  frame("control and invalid bytes in cells");

  at(p, 22, 5);
  sync_hardware_cursor(p);
  frame("cursor moved");
  hide_cursor(p);
  frame("cursor hidden");
  show_cursor(p);
  clear_screen(p);
  frame("cleared");
}

// Random frames from a fixed seed: text of every kind, scrolls, erasing, rows restored with
// arbitrary bytes, colours and cursor moves; the screen is compared after every frame.
void random_frames(RoundTrip& t, uint32_t seed, int frames) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto random_char = [&]() -> std::string {
    switch (pick(0, 6)) {
      case 0: return std::string(1, static_cast<char>(pick(0x20, 0x7E)));
      case 1: return std::string(1, static_cast<char>(pick(0xA1, 0xDF)));
      case 2: return std::string(1, static_cast<char>(pick(0x00, 0x1F)));
      case 3: {  // any double-byte code, mapped or not
        const int lead = pick(0, 59);
        const int trail = pick(0x40, 0xFC);
        std::string s(1, static_cast<char>(lead < 31 ? 0x81 + lead : 0xE0 + lead - 31));
        s += static_cast<char>(trail == 0x7F ? 0x80 : trail);
        return s;
      }
      case 4: return std::string("\x81\x9C\x84\x9F\x83\xBF\x88\x9F\x82\xA0").substr(2 * pick(0, 4), 2);
      case 5: return std::string(1, static_cast<char>(pick(0x80, 0xFF)));
      default: return " ";
    }
  };
  for (int f = 0; f < frames; ++f) {
    const int ops = pick(1, 6);
    for (int o = 0; o < ops; ++o) {
      switch (pick(0, 9)) {
        case 0: case 1: case 2: {
          std::string s;
          for (int n = pick(1, 30); n > 0; --n) s += random_char();
          if (s.size() > 80) s.resize(80);
          t.text(pick(1, 25), pick(1, 80), s, static_cast<uint8_t>(pick(0, 255)));
          break;
        }
        case 3: { const int top = pick(1, 24); scroll_up(t.p, top, pick(1, 26 - top)); break; }
        case 4: { const int top = pick(1, 24); scroll_down(t.p, top, pick(1, 26 - top)); break; }
        case 5: erase_box(t.p, pick(1, 25), pick(1, 80), pick(1, 5), pick(1, 40)); break;
        case 6: {  // a row moved by hand, as a view redraw does
          const int r = pick(1, 24);
          restore_row(t.p, r, save_row(t.p, r + 1));
          break;
        }
        case 7: {
          RowCells cells;
          for (auto& b : cells) b = static_cast<uint8_t>(pick(0, 255));
          restore_row(t.p, pick(1, 25), cells);
          break;
        }
        case 8: at(t.p, pick(1, 25), pick(1, 80)); sync_hardware_cursor(t.p); break;
        case 9: if (pick(0, 1)) hide_cursor(t.p); else show_cursor(t.p); break;
      }
    }
    t.frame(("random frame " + std::to_string(f)).c_str());
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST_F(RoundTrip, LongRandomSequences) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_frames(*this, seed, 400);
    if (HasFatalFailure()) return;
  }
}

// A terminal of 24 rows: row 25 stays in the grid only, and no scroll of a band that
// reaches it may move the rows the terminal has.
TEST_F(RoundTrip, RandomSequencesOnTwentyFourRows) {
  em.set_rows(SCREEN_ROWS - 1);
  options.rows = SCREEN_ROWS - 1;
  for (uint32_t seed : {5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_frames(*this, seed, 400);
    if (HasFatalFailure()) return;
  }
}

TEST_F(RoundTrip, RandomSequenceWithSynchronizedOutput) {
  options.synchronized_output = true;
  random_frames(*this, 99, 200);
}

TEST_F(RoundTrip, EveryDoubleByteCodeKeepsItsTwoCells) {
  // 38 codes a row, each followed by a marker that shifts when a glyph takes the wrong width.
  std::vector<uint16_t> codes;
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      if (is_lead_byte(static_cast<uint8_t>(lead)) && is_trail_byte(static_cast<uint8_t>(trail)))
        codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
  size_t next = 0;
  while (next < codes.size()) {
    for (int r = 1; r <= SCREEN_ROWS && next < codes.size(); ++r) {
      std::string s;
      for (int k = 0; k < 26 && next < codes.size(); ++k, ++next) {
        s += static_cast<char>(codes[next] >> 8);
        s += static_cast<char>(codes[next] & 0xFF);
        s += '|';
      }
      text(r, 1, s);
    }
    frame(("codes up to " + std::to_string(next)).c_str());
    if (HasFatalFailure()) return;
  }
}

TEST_F(RoundTrip, ScrollingCostsLessThanRedrawing) {
  for (int r = 1; r <= 21; ++r) text(r, 1, std::string(70, static_cast<char>('a' + r)));
  frame("filled");
  const size_t before = bytes_sent;
  scroll_up(p, 1, 21);
  text(21, 1, "one new line");
  frame("scrolled");
  EXPECT_LT(bytes_sent - before, 200u);
}

// The whole way to the terminal: console operations as the program does them, present() into
// a terminal that now and then takes only part of a frame, the bytes replayed into the
// emulator. Whenever the display has sent everything, the emulator shows the grid.
struct DisplayRoundTrip : ::testing::Test {
  FakeMachine term;
  Platform p;
  Emulator em;
  std::mt19937 rng;
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  void start(uint32_t seed, int rows, bool synchronized) {
    rng.seed(seed);
    term.size = {rows, SCREEN_COLS};
    term.caps.synchronized_output = synchronized;
    em.set_rows(rows);
    p.machine = &term;
  }
  // Double-byte text mostly, so that pairs overlap pairs already on the row.
  std::string some_text(int chars) {
    static const char* const PIECES[] = {"\x8A\xBF", "\x82\xA0", "\x81\x9C", "\x84\x9F", "a", "Z", " ", "\xB1",
                                         "\x81\x40", "\x8A"};
    std::string s;
    for (int i = 0; i < chars; ++i) s += PIECES[pick(0, 9)];
    return s;
  }
  // One received line as the display area shows it: the band scrolls, the new row is padded.
  void received_line(int top, std::string line, uint8_t attr) {
    if (line.size() > 80) line.resize(80);
    scroll_up(p, top, 21 - top + 1);
    at(p, 21, 1);
    erase_to_end_of_row(p);
    set_attribute(p, attr);
    put_text(p, line + std::string(80 - line.size(), ' '));
    set_normal(p);
  }
  void random_line(int top) {
    const auto attr = static_cast<uint8_t>(pick(0, 3) == 0 ? pick(1, 0x7F) : NORMAL_ATTR);
    received_line(top, some_text(pick(0, 40)), attr);
  }
  void operation() {
    switch (pick(0, 11)) {
      case 0: case 1: case 2: case 3: random_line(pick(0, 4) == 0 ? 3 : 1); break;
      case 4: {  // text anywhere, one column off the pairs already there
        at(p, pick(1, SCREEN_ROWS), pick(1, SCREEN_COLS));
        set_attribute(p, static_cast<uint8_t>(pick(0, 255)));
        put_text(p, some_text(pick(1, 12)));
        set_normal(p);
        break;
      }
      case 5: { const int top = pick(1, 24); scroll_up(p, top, pick(1, 26 - top)); break; }
      case 6: { const int top = pick(1, 24); scroll_down(p, top, pick(1, 26 - top)); break; }
      case 7: {  // a framed pop-up, later taken away by restoring its rows
        set_reverse(p, static_cast<uint8_t>(pick(1, 7)));
        open_window(p, pick(2, 15), pick(2, 40), pick(1, 6), pick(4, 30));
        set_normal(p);
        break;
      }
      case 8: erase_box(p, pick(1, 25), pick(1, 80), pick(1, 4), pick(1, 80)); break;
      case 9: { const int r = pick(1, 24); restore_row(p, r, save_row(p, pick(1, 25))); break; }
      case 10: at(p, pick(1, 25), pick(1, 80)); sync_hardware_cursor(p); break;
      default: if (pick(0, 1)) hide_cursor(p); else show_cursor(p);
    }
  }
  void run(int frames) {
    for (int f = 0; f < frames; ++f) {
      for (int n = pick(1, 5); n > 0; --n) operation();
      // The program puts the cursor back on the input line after every pass.
      if (pick(0, 1)) { at(p, 23, pick(1, 80)); sync_hardware_cursor(p); }
      term.terminal_write_room = pick(0, 7) == 0 ? pick(0, 300) : 1 << 20;
      present(p);
      if (!p.display.unsent.empty()) {
        term.terminal_write_room = 1 << 20;
        present(p);  // the rest of the cut frame, and the frame of what changed meanwhile
        present(p);
      }
      em.feed(term.terminal_output);
      term.terminal_output.clear();
      const std::string diffs = compare(em, p.console);
      ASSERT_TRUE(diffs.empty()) << "frame " << f << ":\n" << diffs;
    }
  }
};

TEST_F(DisplayRoundTrip, ShowsTheGridAfterEveryFrameOnTwentyFiveRows) {
  for (uint32_t seed : {21u, 22u, 23u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    start(seed, SCREEN_ROWS, seed == 23u);
    run(500);
    if (HasFatalFailure()) return;
  }
}

TEST_F(DisplayRoundTrip, ShowsTheGridAfterEveryFrameOnTwentyFourRows) {
  start(24, SCREEN_ROWS - 1, false);
  run(800);
}

// A received line in the display area costs little more than its own text on the line.
TEST_F(DisplayRoundTrip, AReceivedLineCostsLittleMoreThanItsText) {
  start(25, SCREEN_ROWS, true);
  for (int r = 1; r <= 21; ++r) random_line(1);
  present(p);
  em.feed(term.terminal_output);
  term.terminal_output.clear();
  size_t text = 0;
  for (int i = 0; i < 200; ++i) {
    // Kana, kanji and ASCII, as chat lines mostly are.
    std::string line = "user" + std::to_string(i % 7) + "> ";
    for (int n = pick(8, 14); n > 0; --n) line += i % 3 ? "\x82\xA0\x8A\xBF " : "chat ";
    received_line(1, line, NORMAL_ATTR);
    at(p, 23, 3);
    sync_hardware_cursor(p);
    present(p);
    text += sjis_to_utf8(line).size() + 2;  // as the line's text would be sent plainly, with CR LF
  }
  em.feed(term.terminal_output);
  EXPECT_EQ(compare(em, p.console), "");
  EXPECT_LE(term.terminal_output.size(), text * 12 / 10);
}

}  // namespace
}  // namespace chat3
