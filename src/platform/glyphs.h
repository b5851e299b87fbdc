// The glyph of a grid cell as the terminal gets it. Shared by the renderer's frames; the
// one-byte glyphs are a table, the double-byte ones converted once and kept in a small cache.
#pragma once
#include <array>
#include <cstdint>

#include "platform/charset.h"
#include "platform/console.h"
#include "platform/display.h"

namespace chat3 {

struct Glyph {
  std::array<char, 12> bytes{};
  uint8_t len = 0;
  uint8_t cells = 1;     // grid cells covered (the terminal's cursor moves this far when certain)
  bool certain = true;   // false: the terminal may draw it in another width
  void add(char c) { bytes[len++] = c; }
  void add_scalar(char32_t u) { len = static_cast<uint8_t>(len + encode_utf8(u, bytes.data() + len)); }
};

// A one-byte cell's glyph depends on the byte and two options only: worked out once for all.
using SingleGlyphs = std::array<Glyph, 256>;
extern const std::array<SingleGlyphs, 4> SINGLE_GLYPHS;  // by glyph_options
extern const Glyph BLANK_GLYPH;

// The two options a glyph depends on, as one number 0..3.
constexpr uint8_t glyph_options(const RenderOptions& opt) {
  return static_cast<uint8_t>((opt.ambiguous_wide ? 1 : 0) | (opt.sjis_output ? 2 : 0));
}

inline const SingleGlyphs& single_glyphs(const RenderOptions& opt) { return SINGLE_GLYPHS[glyph_options(opt)]; }

// Double-byte glyphs met lately, by code and options: a chat screen shows the same few
// hundred characters frame after frame.
const Glyph& cached_pair_glyph(uint8_t lead, uint8_t trail, const RenderOptions& opt);

inline const Glyph& unit_glyph(const ScreenRow& row, const RowKinds& kinds, int c, const RenderOptions& opt) {
  switch (kinds[c]) {
    case CELL_LEAD: return cached_pair_glyph(row[c].ch, row[c + 1].ch, opt);
    case CELL_SINGLE: return single_glyphs(opt)[row[c].ch];
    default: return BLANK_GLYPH;  // broken half
  }
}

}  // namespace chat3
