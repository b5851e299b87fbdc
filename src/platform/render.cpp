// The renderer: from what the terminal shows and the grid to the bytes of one update.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <tuple>

#include "platform/display.h"
#include "platform/glyphs.h"

namespace chat3 {

namespace {

constexpr uint8_t ANSI_OF_IBM[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
  char buf[12];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;  // no locale, no format string
  out.append(buf, end);
}

// Writes into `out`, keeping `t` equal to what the terminal holds once `out` arrives.
struct Emitter {
  std::string& out;
  TerminalState& t;
  const RenderOptions& opt;

  void csi(int n, char final) {
    out += "\x1b[";
    if (n != 1) append_number(out, n);
    out += final;
  }

  void move_to(int row, int col) {
    if (t.cursor_row != row || t.cursor_col != col) jump_to(row, col);
  }

  void jump_to(int row, int col) {
    std::string best = "\x1b[";
    if (row != 1 || col != 1) {
      append_number(best, row);
      if (col != 1) { best += ';'; append_number(best, col); }
    }
    best += 'H';
    if (t.cursor_row == row && t.cursor_col > 0) {
      std::string alt;
      std::swap(alt, out);
      if (col > t.cursor_col) csi(col - t.cursor_col, 'C');
      else csi(t.cursor_col - col, 'D');
      std::swap(alt, out);
      if (alt.size() < best.size()) best = alt;
      std::string cha = "\x1b[";
      append_number(cha, col);
      cha += 'G';
      if (cha.size() < best.size()) best = cha;
    }
    out += best;
    t.cursor_row = row;
    t.cursor_col = col;
  }

  void attr(uint8_t a) {
    if (t.attr == a) return;
    const int fg = ANSI_OF_IBM[a & 7] + ((a & 0x08) ? 90 : 30);
    const int bg = ANSI_OF_IBM[(a >> 4) & 7] + ((a & 0x80) ? 100 : 40);
    out += t.attr < 0 ? "\x1b[0;" : "\x1b[";
    append_number(out, fg);
    out += ';';
    append_number(out, bg);
    out += 'm';
    t.attr = a;
  }

  void glyph(const Glyph& g, int row, int col) {
    out.append(g.bytes.data(), g.len);
    const int next = col + g.cells;
    if (!g.certain || next > SCREEN_COLS) {
      // Either the terminal's idea of the width is not known for sure, or the cursor sits
      // in the pending-wrap state after the last column: position explicitly next time.
      t.cursor_row = t.cursor_col = -1;
    } else {
      t.cursor_row = row;
      t.cursor_col = next;
    }
  }
};

bool cells_differ(const ScreenRow& a, const RowKinds& ka, const ScreenRow& b, const RowKinds& kb, int c, int n) {
  for (int i = c; i < c + n; ++i)
    if (a[i].ch != b[i].ch || a[i].attr != b[i].attr || ka[i] != kb[i]) return true;
  return false;
}

using RowFlags = std::array<bool, MAX_SCREEN_ROWS>;

bool dirty(const RowSet& rows, int r) { return rows.test(static_cast<size_t>(r)); }

static_assert(sizeof(ScreenRow) == 2 * SCREEN_COLS, "a row is its bytes");
bool same_row(const ScreenRow& a, const ScreenRow& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

// Where the row's closing run of blanks on black, all in one colour, starts (SCREEN_COLS:
// there is none). Such blanks are erased rather than written: the erase fills them with the
// current colour where the terminal erases in colour, and with its own background elsewhere,
// dark on nearly all of them. Blanks on a colour are written, to show it everywhere.
int blank_tail(const ScreenRow& row, const RowKinds& kinds) {
  const uint8_t attr = row[SCREEN_COLS - 1].attr;
  if ((attr & 0xF0) != 0) return SCREEN_COLS;
  int c = SCREEN_COLS;
  while (c > 0 && kinds[c - 1] == CELL_SINGLE && row[c - 1].ch == ' ' && row[c - 1].attr == attr) --c;
  return c;
}

// Fewer blanks than this at the end of a row are cheaper written than erased.
constexpr int LEAST_ERASE = 4;

// Redraws the units that differ from what is shown (every unit of a forced row) in the rows
// that may have changed, and takes them as shown. The other rows are not looked at.
void draw_rows(Emitter& e, Grid& shown, const Grid& grid, const RowFlags& force, const RowSet& changed_rows) {
  for (int r = 0; r < e.opt.rows; ++r) {
    if (!force[r] && !dirty(changed_rows, r)) continue;
    const ScreenRow& now = grid[r];
    ScreenRow& was = shown[r];
    if (!force[r] && same_row(now, was)) continue;
    RowKinds kn, kw{};
    cell_kinds(now, kn);
    if (!force[r]) cell_kinds(was, kw);  // a forced row is drawn whole, compared with nothing
    const int tail = blank_tail(now, kn);
    for (int c = 0; c < SCREEN_COLS;) {
      const int n = kn[c] == CELL_LEAD ? 2 : 1;
      if (force[r] || cells_differ(now, kn, was, kw, c, n)) {
        // A short unchanged stretch of plain characters in the current colour costs less
        // resent than skipped.
        if (e.t.cursor_row == r + 1 && e.t.cursor_col > 0 && e.t.cursor_col - 1 < c && c - (e.t.cursor_col - 1) <= 3) {
          bool plain = true;
          for (int g = e.t.cursor_col - 1; g < c && plain; ++g)
            plain = kn[g] == CELL_SINGLE && now[g].ch >= 0x20 && now[g].ch < 0x7F && now[g].attr == e.t.attr;
          if (plain)
            for (int g = e.t.cursor_col - 1; g < c; ++g) e.out += static_cast<char>(now[g].ch);
          if (plain) e.t.cursor_col = c + 1;
        }
        e.move_to(r + 1, c + 1);
        e.attr(now[c].attr);
        if (c >= tail && SCREEN_COLS - c >= LEAST_ERASE) {
          // The rest of the row is blank in this colour, which the erase gives its cells. On a
          // wider terminal only the grid's cells are erased: those right of it keep the
          // terminal's own colours.
          if (e.opt.cols > SCREEN_COLS) e.csi(SCREEN_COLS - c, 'X');
          else e.out += "\x1b[K";
          break;
        }
        e.glyph(unit_glyph(now, kn, c, e.opt), r + 1, c + 1);
      }
      c += n;
    }
    was = now;
  }
}

struct Band {
  int top, height, dir;  // 1-based top row; dir +1 up, -1 down
};

// What the terminal holds after the band scrolled: the rows move, the row scrolled in is
// blank in a colour the terminal chooses, so it is drawn in full.
void apply_scroll(Grid& shown, RowFlags& force, const Band& b) {
  const int top = b.top - 1, bottom = b.top + b.height - 2;
  if (b.dir > 0) {
    for (int r = top; r < bottom; ++r) { shown[r] = shown[r + 1]; force[r] = force[r + 1]; }
    force[bottom] = true;
  } else {
    for (int r = bottom; r > top; --r) { shown[r] = shown[r - 1]; force[r] = force[r - 1]; }
    force[top] = true;
  }
}

// The scroll region stays set after the frame: the next scroll of the same band needs none.
void emit_scrolls(Emitter& e, Grid& shown, RowFlags& force, const Band* bands, int count) {
  for (int i = 0; i < count; ++i) {
    const Band& b = bands[i];
    const int bottom = b.top + b.height - 1;
    if (b.height >= 2) {
      if (e.t.region_top != b.top || e.t.region_bottom != bottom) {
        e.out += "\x1b[";
        append_number(e.out, b.top);
        e.out += ';';
        append_number(e.out, bottom);
        e.out += 'r';
        e.t.region_top = b.top;
        e.t.region_bottom = bottom;
        e.t.cursor_row = e.t.cursor_col = -1;  // setting the region moves the cursor home
      }
      // The row scrolled in is blank in the current colour across the whole terminal: where
      // that is wider than the grid, in the terminal's own colours.
      if (e.opt.cols > SCREEN_COLS && e.t.attr >= 0) {
        e.out += "\x1b[0m";
        e.t.attr = -1;
      }
      e.out += b.dir > 0 ? "\x1b[S" : "\x1b[T";
    }
    apply_scroll(shown, force, b);
  }
}

// A band of rows that moved by one: the longest run of changed rows each equal to its
// neighbour's old content, within the rows the terminal has. Returns false when no such run
// of two rows or more exists.
bool detect_scroll(const Grid& shown, const Grid& grid, int rows, const RowFlags& differs, Band& band) {
  int best_len = 0;
  for (int dir : {+1, -1}) {
    int run = 0;
    for (int r = 0; r <= rows; ++r) {
      const int from = r + dir;
      const bool moved = r < rows && from >= 0 && from < rows && differs[r] && same_row(grid[r], shown[from]);
      if (moved) { ++run; continue; }
      if (run >= 2 && run > best_len) {
        const int first = r - run;  // 0-based rows first .. r-1 moved
        if (dir > 0 && r < rows) { band = {first + 1, run + 1, +1}; best_len = run; }
        if (dir < 0 && first > 0) { band = {first, run + 1, -1}; best_len = run; }
      }
      run = 0;
    }
  }
  return best_len > 0;
}

// The scrolls that bring the terminal's rows nearest the grid: those the console did, or,
// when it kept none, one found by comparing the changed rows with their neighbours.
int choose_scrolls(const TerminalState& t, const Console& con, const RenderOptions& opt,
                   std::array<Band, std::tuple_size_v<decltype(Console::scrolls)>>& bands) {
  int n = 0;
  if (con.scroll_count > 0 && con.scroll_count <= static_cast<int>(con.scrolls.size())) {
    for (int i = 0; i < con.scroll_count; ++i) {
      const auto& s = con.scrolls[i];
      // A band reaching below the terminal's last row would scroll a different band there.
      if (s.top >= 1 && s.height >= 1 && s.top + s.height - 1 <= opt.rows && (s.dir == 1 || s.dir == -1))
        bands[n++] = {s.top, s.height, s.dir};
    }
    if (n > 0) return n;
  }
  RowFlags differs{};
  int count = 0;
  for (int r = 0; r < opt.rows; ++r) {
    differs[r] = dirty(con.dirty_rows, r) && !same_row(con.grid[r], t.shown[r]);
    count += differs[r];
  }
  if (count >= 2 && detect_scroll(t.shown, con.grid, opt.rows, differs, bands[0])) return 1;
  return 0;
}

void finish_cursor(Emitter& e, const Console& con, bool forget_visibility) {
  if (con.hw_visible) {
    e.move_to(std::clamp(con.hw_row, 1, e.opt.rows), std::clamp(con.hw_col, 1, SCREEN_COLS));
    if (!e.t.cursor_visible || forget_visibility) e.out += "\x1b[?25h";
  } else if (e.t.cursor_visible || forget_visibility) {
    e.out += "\x1b[?25l";
  }
  e.t.cursor_visible = con.hw_visible;
}

// A frame this small reaches the terminal in one write and one read: it cannot be seen half
// drawn, so it needs no synchronized-output markers.
constexpr size_t ONE_WRITE = 1024;

}  // namespace

void render_frame_into(TerminalState& term, const Console& con, const RenderOptions& opt, std::string& body) {
  body.clear();
  Emitter e{body, term, opt};
  RowFlags force{};
  const bool repaint = !term.valid;
  if (repaint) {
    term = TerminalState{};
    body += "\x1b[0m\x1b[r\x1b[2J";
    term.region_top = term.region_bottom = 0;
    force.fill(true);
  } else {
    std::array<Band, std::tuple_size_v<decltype(Console::scrolls)>> bands;
    const int n = choose_scrolls(term, con, opt, bands);
    emit_scrolls(e, term.shown, force, bands.data(), n);
  }
  draw_rows(e, term.shown, con.grid, force, con.dirty_rows);
  finish_cursor(e, con, repaint);
  term.valid = true;
  if (body.empty() || !opt.synchronized_output || body.size() <= ONE_WRITE) return;
  body.insert(0, "\x1b[?2026h");
  body += "\x1b[?2026l";
}

std::string render_frame(TerminalState& term, const Console& con, const RenderOptions& opt) {
  std::string body;
  render_frame_into(term, con, opt, body);
  return body;
}

}  // namespace chat3
