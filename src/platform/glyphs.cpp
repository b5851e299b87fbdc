// What the terminal is sent for one cell or one double-byte character: UTF-8 (or Shift-JIS)
// bytes and how wide the terminal will draw them.
#include "platform/glyphs.h"

#include "platform/charset.h"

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
  // Most cells of a chat line: ASCII, and kana and kanji.
  if (u < WIDTHS[0].first) return NARROW;
  if (u >= 0x3000 && u <= 0x9FA0) return WIDE;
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

struct CachedPair {
  uint16_t code = 0;  // 0: empty (no pair starts with 0)
  uint8_t options = 0;
  Glyph glyph;
};
std::array<CachedPair, 256> pair_cache;

}  // namespace

const std::array<SingleGlyphs, 4> SINGLE_GLYPHS = [] {
  std::array<SingleGlyphs, 4> t{};
  for (int k = 0; k < 4; ++k) {
    RenderOptions o;
    o.ambiguous_wide = (k & 1) != 0;
    o.sjis_output = (k & 2) != 0;
    for (int b = 0; b < 256; ++b) t[k][b] = single_glyph(static_cast<uint8_t>(b), o);
  }
  return t;
}();

const Glyph BLANK_GLYPH = [] {
  Glyph g;
  g.add(' ');
  return g;
}();

const Glyph& cached_pair_glyph(uint8_t lead, uint8_t trail, const RenderOptions& opt) {
  const auto code = static_cast<uint16_t>(lead << 8 | trail);
  const uint8_t options = glyph_options(opt);
  CachedPair& e = pair_cache[(trail ^ lead * 7u) & 0xFF];
  if (e.code != code || e.options != options) e = {code, options, pair_glyph(lead, trail, opt)};
  return e.glyph;
}

}  // namespace chat3
