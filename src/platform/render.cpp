// The renderer: from what the terminal shows and the grid to the bytes of one update.
#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

#include "platform/charset.h"
#include "platform/display.h"

namespace chat3 {

namespace {

enum WidthClass : uint8_t { NARROW, AMBIGUOUS, WIDE };
struct WidthRange {
  char32_t first, last;
  WidthClass cls;
};
// East Asian Width (Unicode 14) of the characters the screen can show: the CP932 repertoire
// and the control glyphs. Code points between them that the screen never shows are folded in.
constexpr WidthRange WIDTHS[] = {
    {0x00A7, 0x203B, AMBIGUOUS}, {0x2103, 0x22BF, AMBIGUOUS}, {0x2312, 0x25BD, AMBIGUOUS},
    {0x25C6, 0x25CF, AMBIGUOUS}, {0x25EF, 0x2606, AMBIGUOUS}, {0x2640, 0x266A, AMBIGUOUS},
    {0x266D, 0x266F, AMBIGUOUS}, {0x3000, 0x9FA0, WIDE},      {0xF929, 0xFF5E, WIDE},
    {0xFFE0, 0xFFE5, WIDE},      {0xFFFD, 0xFFFD, AMBIGUOUS},
};

WidthClass width_class(char32_t u) {
  for (const auto& r : WIDTHS) {
    if (u < r.first) return NARROW;
    if (u <= r.last) return r.cls;
  }
  return NARROW;
}

constexpr char32_t GETA = U'\u3013';  // 〓: a double-byte code with no glyph

// One cell's stand-in where the glyph cannot be drawn narrow for sure.
constexpr char ASCII_CONTROL[33] = " ++++|-*#o#o+##*+<|!++++^v><L-^v";
char32_t narrow_substitute(uint8_t b) {
  switch (b) {
    case 0x05: return U'\uFFE8';  // ￨
    case 0x07: return U'\uFF65';  // ･
    case 0x08: return U'\uFFED';  // ￭
    case 0x09: case 0x0A: return U'\uFFEE';  // ￮
    case 0x18: return U'\uFFEA';
    case 0x19: return U'\uFFEC';
    case 0x1A: return U'\uFFEB';
    case 0x1B: return U'\uFFE9';
    default: return b < 0x20 ? static_cast<char32_t>(ASCII_CONTROL[b]) : U'?';
  }
}

// A scalar that may reach the terminal: no C0/C1 control, no surrogate, nothing private.
bool drawable(char32_t u) {
  return u >= 0x20 && !(u >= 0x7F && u <= 0x9F) && !(u >= 0xD800 && u <= 0xF8FF) && u <= 0xFFFD;
}

struct Glyph {
  std::array<char, 12> bytes{};
  int len = 0;
  int cells = 1;         // grid cells covered (the terminal's cursor moves this far when certain)
  bool certain = true;   // false: the terminal may draw it in another width
  void add(char c) { bytes[len++] = c; }
  void add_scalar(char32_t u) {
    std::string s;
    append_utf8(s, u);
    for (char c : s) add(c);
  }
};

Glyph single_glyph(uint8_t b, const RenderOptions& opt) {
  Glyph g;
  if (b == 0) { g.add(' '); return g; }
  if (opt.sjis_output) {
    if ((b >= 0x20 && b < 0x7F) || (b >= 0xA1 && b <= 0xDF)) g.add(static_cast<char>(b));
    else if (b < 0x20) g.add(ASCII_CONTROL[b]);
    else g.add(b == 0x7F ? '^' : '?');
    return g;
  }
  char32_t u = sjis_to_unicode(b);
  if (!drawable(u)) u = U'\uFFFD';
  switch (width_class(u)) {
    case NARROW: g.add_scalar(u); break;
    case AMBIGUOUS:
      if (opt.ambiguous_wide) g.add_scalar(narrow_substitute(u == U'\uFFFD' ? 0xFF : b));
      else { g.add_scalar(u); g.certain = false; }
      break;
    case WIDE: g.add('?'); break;
  }
  return g;
}

Glyph pair_glyph(uint8_t lead, uint8_t trail, const RenderOptions& opt) {
  Glyph g;
  g.cells = 2;
  char32_t u = sjis_to_unicode(static_cast<uint16_t>(lead << 8 | trail));
  const bool known = u != 0 && drawable(u);
  if (opt.sjis_output) {
    if (known) { g.add(static_cast<char>(lead)); g.add(static_cast<char>(trail)); }
    else { g.add(static_cast<char>(GETA_MARK >> 8)); g.add(static_cast<char>(GETA_MARK & 0xFF)); }
    return g;
  }
  if (!known) u = GETA;
  g.add_scalar(u);
  switch (width_class(u)) {
    case WIDE: break;
    case AMBIGUOUS:
      g.certain = false;
      if (!opt.ambiguous_wide) g.add(' ');
      break;
    case NARROW: g.add(' '); break;
  }
  return g;
}

Glyph unit_glyph(const ScreenRow& row, const RowKinds& kinds, int c, const RenderOptions& opt) {
  switch (kinds[c]) {
    case CELL_LEAD: return pair_glyph(row[c].ch, row[c + 1].ch, opt);
    case CELL_SINGLE: return single_glyph(row[c].ch, opt);
    default: { Glyph g; g.add(' '); return g; }  // broken half
  }
}

constexpr uint8_t ANSI_OF_IBM[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
  char buf[12];
  const int k = std::snprintf(buf, sizeof buf, "%d", n);
  out.append(buf, k);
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
    if (t.cursor_row == row && t.cursor_col == col) return;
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

using RowFlags = std::array<bool, SCREEN_ROWS>;

// Redraws the units of each row that differ from what is shown (every unit of a forced row).
void draw_rows(Emitter& e, const Grid& shown, const Grid& grid, const RowFlags& force) {
  for (int r = 0; r < e.opt.rows; ++r) {
    const ScreenRow& now = grid[r];
    const ScreenRow& was = shown[r];
    if (!force[r] && now == was) continue;
    RowKinds kn, kw;
    cell_kinds(now, kn);
    cell_kinds(was, kw);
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
        e.glyph(unit_glyph(now, kn, c, e.opt), r + 1, c + 1);
      }
      c += n;
    }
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

template <size_t N>
void emit_scrolls(Emitter& e, Grid& shown, RowFlags& force, const std::array<Band, N>& bands, int count) {
  int region_top = -1, region_bottom = -1;
  for (int i = 0; i < count; ++i) {
    const Band& b = bands[i];
    const int bottom = b.top + b.height - 1;
    if (b.height >= 2) {
      if (region_top != b.top || region_bottom != bottom) {
        e.out += "\x1b[";
        append_number(e.out, b.top);
        e.out += ';';
        append_number(e.out, bottom);
        e.out += 'r';
        region_top = b.top;
        region_bottom = bottom;
      }
      e.out += b.dir > 0 ? "\x1b[S" : "\x1b[T";
    }
    apply_scroll(shown, force, b);
  }
  if (region_top > 0) {
    e.out += "\x1b[r";
    e.t.cursor_row = e.t.cursor_col = -1;  // the scroll region moved the cursor home
  }
}

// A band of rows that moved by one: the longest run of changed rows each equal to its
// neighbour's old content, within the rows the terminal has. Returns false when no such run
// of two rows or more exists.
bool detect_scroll(const Grid& shown, const Grid& grid, int rows, Band& band) {
  int best_len = 0;
  for (int dir : {+1, -1}) {
    int run = 0;
    for (int r = 0; r <= rows; ++r) {
      const int from = r + dir;
      const bool moved = r < rows && from >= 0 && from < rows && grid[r] != shown[r] && grid[r] == shown[from];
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

void finish_cursor(Emitter& e, const Console& con, bool forget_visibility) {
  if (con.hw_visible) {
    e.move_to(std::clamp(con.hw_row, 1, e.opt.rows), std::clamp(con.hw_col, 1, SCREEN_COLS));
    if (!e.t.cursor_visible || forget_visibility) e.out += "\x1b[?25h";
  } else if (e.t.cursor_visible || forget_visibility) {
    e.out += "\x1b[?25l";
  }
  e.t.cursor_visible = con.hw_visible;
}

// One way of bringing the terminal to the grid: the given scrolls, then the cells.
template <size_t N>
std::string plan(TerminalState& t, const Console& con, const RenderOptions& opt, const std::array<Band, N>& bands,
                 int count) {
  std::string out;
  Emitter e{out, t, opt};
  RowFlags force{};
  emit_scrolls(e, t.shown, force, bands, count);
  draw_rows(e, t.shown, con.grid, force);
  finish_cursor(e, con, false);
  return out;
}

}  // namespace

std::string render_frame(TerminalState& term, const Console& con, const RenderOptions& opt) {
  std::string body;
  if (!term.valid) {
    term = TerminalState{};
    Emitter e{body, term, opt};
    body += "\x1b[0m\x1b[r\x1b[2J";
    RowFlags force;
    force.fill(true);
    draw_rows(e, term.shown, con.grid, force);
    finish_cursor(e, con, true);
  } else {
    // The cheapest of: no scroll, the scrolls the console did, a scroll found by comparing rows.
    const TerminalState start = term;
    body = plan(term, con, opt, std::array<Band, 0>{}, 0);
    const auto consider = [&](const auto& bands, int count) {
      TerminalState t = start;
      std::string s = plan(t, con, opt, bands, count);
      if (s.size() < body.size()) {
        body = std::move(s);
        term = t;
      }
    };
    if (con.scroll_count > 0 && con.scroll_count <= static_cast<int>(con.scrolls.size())) {
      std::array<Band, std::tuple_size_v<decltype(con.scrolls)>> bands{};
      int n = 0;
      for (int i = 0; i < con.scroll_count; ++i) {
        const auto& s = con.scrolls[i];
        // A band reaching below the terminal's last row would scroll a different band there.
        if (s.top >= 1 && s.height >= 1 && s.top + s.height - 1 <= opt.rows && (s.dir == 1 || s.dir == -1))
          bands[n++] = {s.top, s.height, s.dir};
      }
      if (n > 0) consider(bands, n);
    }
    Band found{};
    if (detect_scroll(start.shown, con.grid, opt.rows, found)) consider(std::array<Band, 1>{found}, 1);
  }
  term.shown = con.grid;
  term.valid = true;
  if (body.empty()) return body;
  if (!opt.synchronized_output) return body;
  return "\x1b[?2026h" + body + "\x1b[?2026l";
}

}  // namespace chat3
